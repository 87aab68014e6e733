# SPDX-License-Identifier: MIT
# What the probe's fuzz target is built from, relative to this folder. Read by the fuzz project
# and by the build that starts it, which rebuilds the target when one of these changes.
set(probe_fuzz_sources probe_fuzz.cpp ../probe.cpp ../imagefacts.cpp ../text.cpp ../../base/byteorder.cpp
                       ../../base/escape.cpp ../../base/readonlyfile.cpp)
set(probe_fuzz_headers ../probe.h ../imagefacts.h ../text.h ../../base/escape.h ../../base/exceptions.h
                       ../../base/byteorder.h ../../base/readonlyfile.h)
