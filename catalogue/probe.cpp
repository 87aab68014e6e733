#include "catalogue/probe.h"

#include "device/exceptions.h"

#include <array>
#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::array<unsigned char, 4> ImageSignature = {0x37, 0x80, 0x40, 0x12};
constexpr off_t NameOffset = 32;
constexpr int NameLength = 20;
// What stands for name bytes beyond the end of a short image: a blank, so the name keeps its
// 20 characters and reads as padding rather than as stray control characters.
constexpr char MissingNameByte = ' ';

// 0x80-0x9F of code page 1252; the five bytes it leaves undefined map to the C1 control of the
// same value, as the system's own conversion does.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Upper-casing stays inside the code page: letters whose capital the code page lacks (sharp s,
// micro sign) are left alone.
unsigned char Cp1252Upper(unsigned char c)
{
    if (c >= 'a' && c <= 'z') return c - 0x20;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    switch (c) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return c;
    }
}

[[noreturn]] void RaiseInOutError(int Code) { throw EInOutError(Code, std::strerror(Code)); }

// One read per field: on a regular file a short read means the end of the file, so asking again
// would only cost a second call. EINTR is retried so a signal does not turn into an error row.
std::size_t ReadAt(int Fd, unsigned char* Buffer, std::size_t Count, off_t Offset)
{
    for (;;) {
        ssize_t n = ::pread(Fd, Buffer, Count, Offset);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno != EINTR) RaiseInOutError(errno);
    }
}

class TOpenFile {
public:
    explicit TOpenFile(const std::string& Path)
    {
        // Linux has no share-deny-write open; O_NONBLOCK keeps a FIFO that replaced a listed file
        // from hanging the rebuild and changes nothing for regular files.
        Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (Fd < 0) RaiseInOutError(errno);
    }
    TOpenFile(const TOpenFile&) = delete;
    TOpenFile& operator=(const TOpenFile&) = delete;
    ~TOpenFile()
    {
        if (Fd >= 0) ::close(Fd);
    }
    void Close()
    {
        int fd = Fd;
        Fd = -1; // the descriptor is gone even when close reports an error
        if (::close(fd) != 0) RaiseInOutError(errno);
    }
    int Fd;
};

void ProbeOpenedFile(const std::string& Path, TCatalogueRow& Row)
{
    TOpenFile file(Path);

    struct stat st;
    if (::fstat(file.Fd, &st) != 0) RaiseInOutError(errno);
    std::uint64_t size = st.st_size < 0 ? 0 : static_cast<std::uint64_t>(st.st_size);
    char bits[32];
    char* end = std::to_chars(bits, bits + 24, size / 131072).ptr;
    std::memcpy(end, " MBit", 5);
    Row.BitsText = QString::fromLatin1(bits, end + 5 - bits);

    std::array<unsigned char, 4> signature;
    std::size_t signatureLength = ReadAt(file.Fd, signature.data(), signature.size(), 0);

    std::array<unsigned char, NameLength> stored;
    std::size_t storedLength = ReadAt(file.Fd, stored.data(), stored.size(), NameOffset);

    if (signatureLength == signature.size() && signature == ImageSignature) {
        char name[NameLength];
        for (std::size_t k = 0; k < NameLength; ++k) {
            std::size_t from = k ^ 1;
            name[k] = from < storedLength ? static_cast<char>(stored[from]) : MissingNameByte;
        }
        Row.GameNameText = Cp1252UpperText(std::string_view(name, NameLength));
    } else {
        Row.GameNameText = QStringLiteral("ILLEGAL NAME");
    }

    file.Close();
}

} // namespace

QString ListedNameText(const std::string& ListedName)
{
    return QString::fromUtf8(ListedName.data(), static_cast<qsizetype>(ListedName.size())).toUpper();
}

QString Cp1252UpperText(std::string_view Bytes)
{
    QString text(static_cast<qsizetype>(Bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (char b : Bytes) {
        unsigned char c = Cp1252Upper(static_cast<unsigned char>(b));
        *out++ = (c >= 0x80 && c <= 0x9F) ? QChar(Cp1252High[c - 0x80]) : QChar(c);
    }
    return text;
}

QString TrimSystemMessage(const QString& Message)
{
    qsizetype end = Message.size();
    while (end > 0 && (Message[end - 1].unicode() < 33 || Message[end - 1] == QLatin1Char('.'))) --end;
    return Message.left(end);
}

TCatalogueRow ProbeImageFile(const std::string& ListedName, const std::string& DirectoryPrefix)
{
    TCatalogueRow row;
    row.FileNameText = ListedNameText(ListedName);
    try {
        ProbeOpenedFile(DirectoryPrefix + ListedName, row);
    } catch (const EInOutError& e) {
        row.GameNameText = QStringLiteral("BAD SHIT (ERROR ") + QString::number(e.ErrorCode) +
                           QStringLiteral(": ") + TrimSystemMessage(QString::fromLocal8Bit(e.what())) +
                           QStringLiteral(")");
        row.BitsText = QStringLiteral("-- MBIT");
    }
    return row;
}
