// SPDX-License-Identifier: MIT
#include "catalogue/probe.h"

#include "catalogue/text.h"

#include <fcntl.h>

namespace {

// Latin-1 turns each byte into one character, so Text must be pure ASCII; UTF-8 beyond that would
// come out split.
QString FromAscii(std::string_view Text)
{
    return QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size()));
}

TCatalogueRow ProbeAt(int DirFd, const std::string& Name, const std::string& ListedName, TNameOrders Orders)
{
    const TImageFacts Facts = ProbeImage(DirFd, Name, Orders);
    // Tested first because a failed probe leaves Size at 0, which would otherwise show as "0
    // MBit".
    if (Facts.ErrorCode != 0) return ErrorRow(ListedName, Facts.ErrorCode);
    TCatalogueRow Row;
    Row.BitsText = FromAscii(BitsText(Facts.Size));
    // GameName has no terminating NUL, so its length is passed explicitly.
    Row.GameNameText = Facts.Named ? Cp1252UpperText(std::string_view(Facts.GameName, GameNameLength))
                                   : FromAscii(IllegalNameText);
    Row.Order = Facts.Order;
    Row.FileNameText = ListedNameText(ListedName);
    return Row;
}

} // namespace

QString DisplayFileName(const std::string& Raw)
{
    // One unit per raw byte is room enough: a four-byte sequence gives two units, an invalid byte
    // one. The surplus is cut off below.
    QString Text(static_cast<qsizetype>(Raw.size()), Qt::Uninitialized);
    QChar* Out = Text.data();
    PutShownName(Raw, [&](char16_t Unit) { *Out++ = QChar(Unit); });
    Text.truncate(Out - Text.constData());
    return Text;
}

// Capitals can lengthen the text ("ß" becomes "SS"), so it cannot serve to open the file.
QString ListedNameText(const std::string& ListedName) { return DisplayFileName(ListedName).toUpper(); }

QString Cp1252UpperText(std::string_view Bytes)
{
    QString Text(static_cast<qsizetype>(Bytes.size()), Qt::Uninitialized);
    QChar* Out = Text.data();
    // Byte 0x9C, for example, is raised to 0x8C and becomes U+0152.
    for (char B : Bytes) *Out++ = QChar(Cp1252Character(Cp1252Upper(static_cast<unsigned char>(B))));
    return Text;
}

TCatalogueRow ErrorRow(const std::string& ListedName, int Code)
{
    TCatalogueRow Row;
    Row.FileNameText = ListedNameText(ListedName);
    // The system's message may hold non-ASCII characters, hence UTF-8 here.
    Row.GameNameText = QString::fromUtf8(ErrorText(Code));
    Row.BitsText = FromAscii(UnreadBitsText);
    return Row;
}

TCatalogueRow ProbeImageFile(int DirFd, const std::string& ListedName, TNameOrders Orders)
{
    return ProbeAt(DirFd, ListedName, ListedName, Orders);
}

TCatalogueRow ProbeImageFile(const std::string& ListedName, const std::string& DirectoryPrefix)
{
    return ProbeAt(AT_FDCWD, DirectoryPrefix + ListedName, ListedName, TNameOrders::UnitOnly);
}
