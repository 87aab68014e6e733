# The main window.
file(GLOB catalogue_ui_sources CONFIGURE_DEPENDS ui/*.cpp ui/*.h mainform.cpp)
add_library(catalogue_ui STATIC mainform.h ${catalogue_ui_sources})
target_link_libraries(catalogue_ui PUBLIC catalogue_core frontend_base gdsend Qt6::Widgets)

file(GLOB catalogue_uitest_sources CONFIGURE_DEPENDS uitests/*.cpp)
foreach(src ${catalogue_uitest_sources})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE frontend_windows catalogue_ui gdsim Qt6::Test)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endforeach()

# The window benchmark: run it by hand, it is no test.
file(GLOB catalogue_ui_bench_sources CONFIGURE_DEPENDS bench_ui/*.cpp)
if(catalogue_ui_bench_sources)
  add_executable(mainwindow_bench ${catalogue_ui_bench_sources})
  target_link_libraries(mainwindow_bench PRIVATE catalogue_ui gdsim Qt6::Test benchmark::benchmark)
endif()
