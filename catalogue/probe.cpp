// SPDX-License-Identifier: MIT
#include "catalogue/probe.h"

#include "catalogue/text.h"

#include <fcntl.h>

namespace {

QString FromAscii(std::string_view Text)
{
    return QString::fromLatin1(Text.data(), static_cast<qsizetype>(Text.size()));
}

// Name is the path that gets opened and ListedName the one shown; they differ only when a
// directory prefix was joined on.
TCatalogueRow ProbeAt(int DirFd, const std::string& Name, const std::string& ListedName, TRowTexts Texts,
                      TNameOrders Orders)
{
    const TImageFacts Facts = ProbeImage(DirFd, Name, Orders);
    // Returning before Row exists keeps partial facts out of an error row, so its Order stays
    // Other.
    if (Facts.ErrorCode != 0) return ErrorRow(ListedName, Facts.ErrorCode, Texts);
    TCatalogueRow Row;
    Row.BitsText = FromAscii(BitsText(Facts.Size));
    // The explicit length keeps NULs inside the name, where a C string would end at the first one.
    Row.GameNameText = Facts.Named ? Cp1252UpperText(std::string_view(Facts.GameName, GameNameLength))
                                   : FromAscii(IllegalNameText);
    Row.Order = Facts.Order;
    if (Texts == TRowTexts::All) Row.FileNameText = ListedNameText(ListedName);
    return Row;
}

} // namespace

QString DisplayFileName(const std::string& Raw)
{
    // One unit per raw byte is enough room: a stray byte gives one U+FFFD, and a four-byte
    // sequence gives two surrogates.
    QString Text(static_cast<qsizetype>(Raw.size()), Qt::Uninitialized);
    QChar* Out = Text.data();
    PutShownName(Raw, [&](char16_t Unit) { *Out++ = QChar(Unit); });
    // Cuts the unwritten tail: the two bytes C3 A4 fill only one of their two units.
    Text.truncate(Out - Text.constData());
    return Text;
}

QString ListedNameText(const std::string& ListedName) { return DisplayFileName(ListedName).toUpper(); }

QString Cp1252UpperText(std::string_view Bytes)
{
    QString Text(static_cast<qsizetype>(Bytes.size()), Qt::Uninitialized);
    QChar* Out = Text.data();
    // Where char is signed, E9 would otherwise arrive as a negative number.
    for (char B : Bytes) *Out++ = QChar(Cp1252Character(Cp1252Upper(static_cast<unsigned char>(B))));
    return Text;
}

QString TrimSystemMessage(const QString& Message)
{
    // The view borrows Message's own buffer, so it must not outlive Message.
    const std::u16string_view Units(reinterpret_cast<const char16_t*>(Message.utf16()),
                                    static_cast<std::size_t>(Message.size()));
    return Message.left(static_cast<qsizetype>(TrimmedMessageLength(Units)));
}

TCatalogueRow ErrorRow(const std::string& ListedName, int Code, TRowTexts Texts)
{
    TCatalogueRow Row;
    if (Texts == TRowTexts::All) Row.FileNameText = ListedNameText(ListedName);
    Row.Error = true;
    Row.GameNameText = QString::fromUtf8(ErrorText(Code));
    Row.BitsText = FromAscii(UnreadBitsText);
    return Row;
}

TCatalogueRow ProbeImageFile(int DirFd, const std::string& ListedName, TRowTexts Texts, TNameOrders Orders)
{
    return ProbeAt(DirFd, ListedName, ListedName, Texts, Orders);
}

TCatalogueRow ProbeImageFile(const std::string& ListedName, const std::string& DirectoryPrefix)
{
    // AT_FDCWD resolves a relative prefix against the current directory; an absolute one ignores
    // it.
    return ProbeAt(AT_FDCWD, DirectoryPrefix + ListedName, ListedName, TRowTexts::All, TNameOrders::UnitOnly);
}
