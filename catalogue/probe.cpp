// SPDX-License-Identifier: MIT
#include "catalogue/probe.h"

#include "base/exceptions.h"
#include "base/readonlyfile.h"
#include "catalogue/text.h"

#include <array>
#include <charconv>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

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
unsigned char Cp1252Upper(unsigned char C)
{
    if (C >= 'a' && C <= 'z') return C - 0x20;
    if (C >= 0xE0 && C <= 0xFE && C != 0xF7) return C - 0x20;
    switch (C) {
    case 0x9A: return 0x8A;
    case 0x9C: return 0x8C;
    case 0x9E: return 0x8E;
    case 0xFF: return 0x9F;
    default: return C;
    }
}

[[noreturn]] void RaiseInOutError(int Code) { throw EInOutError(Code, std::strerror(Code)); }

// One read per field: on a regular file a short read means the end of the file, so asking again
// would only cost a second call. EINTR is retried so a signal does not turn into an error row.
std::size_t ReadAt(int Fd, unsigned char* Buffer, std::size_t Count, off_t Offset)
{
    for (;;) {
        ssize_t N = ::pread(Fd, Buffer, Count, Offset);
        if (N >= 0) return static_cast<std::size_t>(N);
        if (errno != EINTR) RaiseInOutError(errno);
    }
}

// Where name character K is stored in an image of Order.
std::size_t StoredIndex(TByteOrder Order, std::size_t K)
{
    switch (Order) {
    case TByteOrder::Big: return K;        // the cartridge's own order
    case TByteOrder::Little: return K ^ 3; // 32-bit words reversed
    default: return K ^ 1;                 // the unit's: the bytes of each 16-bit word exchanged
    }
}

void ProbeOpenedFile(int DirFd, const std::string& Name, TCatalogueRow& Row, TNameOrders Orders)
{
    TReadOnlyFile File(DirFd, Name);

    const auto Size = static_cast<std::uint64_t>(File.Size());
    char Bits[32];
    char* End = std::to_chars(Bits, Bits + 24, Size / 131072).ptr;
    std::memcpy(End, " MBit", 5);
    Row.BitsText = QString::fromLatin1(Bits, End + 5 - Bits);

    std::array<unsigned char, 4> Signature;
    std::size_t SignatureLength = ReadAt(File.Fd(), Signature.data(), Signature.size(), 0);
    const TByteOrder Order = ClassifyImage(Signature.data(), SignatureLength);

    std::array<unsigned char, NameLength> Stored;
    std::size_t StoredLength = ReadAt(File.Fd(), Stored.data(), Stored.size(), NameOffset);

    const bool Converted =
        Orders == TNameOrders::Converted && (Order == TByteOrder::Big || Order == TByteOrder::Little);
    if (Order == TByteOrder::Unit || Converted) {
        char GameName[NameLength];
        for (std::size_t K = 0; K < NameLength; ++K) {
            std::size_t From = StoredIndex(Order, K);
            GameName[K] = From < StoredLength ? static_cast<char>(Stored[From]) : MissingNameByte;
        }
        Row.GameNameText = Cp1252UpperText(std::string_view(GameName, NameLength));
    } else {
        Row.GameNameText = QStringLiteral("ILLEGAL NAME");
    }

    File.Close();
    Row.Order = Order;
}

TCatalogueRow ProbeAt(int DirFd, const std::string& Name, const std::string& ListedName, TRowTexts Texts,
                      TNameOrders Orders)
{
    TCatalogueRow Row;
    try {
        ProbeOpenedFile(DirFd, Name, Row, Orders);
    } catch (const EInOutError& E) {
        return ErrorRow(ListedName, E.ErrorCode, Texts);
    }
    if (Texts == TRowTexts::All) Row.FileNameText = ListedNameText(ListedName);
    return Row;
}

} // namespace

QString DisplayFileName(const std::string& Raw)
{
    // Every unit as it is: QString::fromUtf16 and fromUcs4 would take a leading U+FEFF for a
    // byte-order mark, which in a file name is one of its characters.
    const std::u16string Shown = ShownName(Raw);
    return QString(reinterpret_cast<const QChar*>(Shown.data()), static_cast<qsizetype>(Shown.size()));
}

QString ListedNameText(const std::string& ListedName) { return DisplayFileName(ListedName).toUpper(); }

QString Cp1252UpperText(std::string_view Bytes)
{
    QString Text(static_cast<qsizetype>(Bytes.size()), Qt::Uninitialized);
    QChar* Out = Text.data();
    for (char B : Bytes) {
        unsigned char C = Cp1252Upper(static_cast<unsigned char>(B));
        *Out++ = (C >= 0x80 && C <= 0x9F) ? QChar(Cp1252High[C - 0x80]) : QChar(C);
    }
    return Text;
}

QString TrimSystemMessage(const QString& Message)
{
    qsizetype End = Message.size();
    while (End > 0 && (Message[End - 1].unicode() < 33 || Message[End - 1] == QLatin1Char('.'))) --End;
    return Message.left(End);
}

TCatalogueRow ErrorRow(const std::string& ListedName, int Code, TRowTexts Texts)
{
    TCatalogueRow Row;
    if (Texts == TRowTexts::All) Row.FileNameText = ListedNameText(ListedName);
    Row.Error = true;
    Row.GameNameText = QStringLiteral("BAD SHIT (ERROR ") + QString::number(Code) + QStringLiteral(": ") +
                       TrimSystemMessage(QString::fromLocal8Bit(std::strerror(Code))) + QStringLiteral(")");
    Row.BitsText = QStringLiteral("-- MBIT");
    return Row;
}

TCatalogueRow ProbeImageFile(int DirFd, const std::string& ListedName, TRowTexts Texts, TNameOrders Orders)
{
    return ProbeAt(DirFd, ListedName, ListedName, Texts, Orders);
}

TCatalogueRow ProbeImageFile(const std::string& ListedName, const std::string& DirectoryPrefix)
{
    return ProbeAt(AT_FDCWD, DirectoryPrefix + ListedName, ListedName, TRowTexts::All, TNameOrders::UnitOnly);
}
