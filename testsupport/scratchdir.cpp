#include "testsupport/scratchdir.h"

#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

TScratchDir::TScratchDir()
{
    std::string Template = (std::filesystem::temp_directory_path() / "skarvello-test-XXXXXX").string();
    if (!::mkdtemp(Template.data())) throw std::runtime_error("mkdtemp failed");
    Root = Template;
}

TScratchDir::~TScratchDir()
{
    // A test may have taken permissions away inside; give them back so everything goes.
    std::error_code Ignored;
    for (auto It = std::filesystem::recursive_directory_iterator(
             Root, std::filesystem::directory_options::skip_permission_denied, Ignored);
         It != std::filesystem::recursive_directory_iterator(); It.increment(Ignored))
        if (It->is_directory(Ignored) && !It->is_symlink(Ignored))
            std::filesystem::permissions(It->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, Ignored);
    std::filesystem::remove_all(Root, Ignored);
}

std::string TScratchDir::File(const std::string& Name) const { return Root + "/" + Name; }

std::string TScratchDir::Write(const std::string& Name, std::string_view Bytes) const
{
    const std::string P = File(Name);
    const int Fd = ::open(P.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Fd < 0) throw std::runtime_error("cannot create " + P);
    std::size_t Done = 0;
    while (Done < Bytes.size()) {
        const ssize_t N = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
        if (N <= 0) {
            ::close(Fd);
            throw std::runtime_error("cannot write " + P);
        }
        Done += static_cast<std::size_t>(N);
    }
    if (::close(Fd) != 0) throw std::runtime_error("cannot write " + P);
    return P;
}

std::string TScratchDir::Write(const std::string& Name, const std::vector<std::uint8_t>& Bytes) const
{
    return Write(Name, std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()));
}

std::string TScratchDir::Sparse(const std::string& Name, std::int64_t Size) const
{
    const std::string P = File(Name);
    const int Fd = ::open(P.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool Sized = Fd >= 0 && ::ftruncate(Fd, Size) == 0;
    if (Fd >= 0) ::close(Fd);
    if (!Sized) throw std::runtime_error("cannot size " + P);
    return P;
}

std::string TScratchDir::MakeDirectory(const std::string& Name) const
{
    const std::string P = File(Name);
    if (::mkdir(P.c_str(), 0755) != 0) throw std::runtime_error("cannot make directory " + P);
    return P;
}
