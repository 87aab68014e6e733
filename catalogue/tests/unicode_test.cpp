// SPDX-License-Identifier: MIT
// The Qt-free catalogue against Qt itself: the case foldings, the canonical decomposition, the
// combining classes, the marks, the format characters that printed names escape and the marks a
// terminal gives no column for every code point, and on whole names the order's two
// levels, the shown name and the order, so the window and skarvello-cli keep one order. This is
// also what says the checked-in tables are out of date with the Qt they are built with.
#include "base/escape.h"
#include "catalogue/filelist.h"
#include "catalogue/probe.h"
#include "catalogue/text.h"
#include "catalogue/unicode.h"
#include "catalogue/unicodetables.h"
#include "testsupport/sortednames.h"

#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

QString TextOf(char32_t C)
{
    std::u16string Units;
    AppendUtf16(Units, C);
    return QString(reinterpret_cast<const QChar*>(Units.data()), static_cast<qsizetype>(Units.size()));
}

QString ToQString(const std::u16string& Text)
{
    return QString(reinterpret_cast<const QChar*>(Text.data()), static_cast<qsizetype>(Text.size()));
}

std::u16string Units(const QString& Text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(Text.utf16()),
                          static_cast<std::size_t>(Text.size()));
}

std::u32string Codes(const QString& Text)
{
    std::u32string Out;
    for (const char32_t C : Text.toUcs4()) Out += C;
    return Out;
}

std::string Hex(const QString& Text)
{
    std::string Out;
    char Unit[8];
    for (const QChar C : Text) {
        std::snprintf(Unit, sizeof Unit, " %04X", C.unicode());
        Out += Unit;
    }
    return Out;
}

// The window's order as Qt made it before there was a core: the names as shown, compared first
// decomposed without non-spacing marks and case-folded, then case-folded, then by raw bytes.
QString QtShown(const std::string& Raw)
{
    static constexpr std::string_view Bom = "\xEF\xBB\xBF";
    std::string_view Rest(Raw);
    QString Text;
    while (Rest.substr(0, Bom.size()) == Bom) {
        Text += QChar(0xFEFF);
        Rest.remove_prefix(Bom.size());
    }
    Text += QString::fromUtf8(Rest.data(), static_cast<qsizetype>(Rest.size()));
    QString Shown;
    for (char32_t C : Text.toUcs4()) {
        if (QChar::category(C) == QChar::Other_Format) C = QChar::ReplacementCharacter;
        Shown += TextOf(C);
    }
    return Shown;
}

QString QtAccentlessFolded(const QString& Shown)
{
    QString Key = Shown.normalized(QString::NormalizationForm_D);
    Key.removeIf([](QChar C) { return C.category() == QChar::Mark_NonSpacing; });
    return Key.toCaseFolded();
}

bool QtBefore(const std::string& A, const std::string& B)
{
    const QString SA = QtShown(A), SB = QtShown(B);
    if (const int C = QtAccentlessFolded(SA).compare(QtAccentlessFolded(SB))) return C < 0;
    if (const int C = SA.toCaseFolded().compare(SB.toCaseFolded())) return C < 0;
    return std::strcmp(A.c_str(), B.c_str()) < 0;
}

// A Qt of a later Unicode than the tables' also knows characters assigned since, which the
// tables leave out; every other code point is as that Qt has it.
bool KnownToTables(char32_t C)
{
    return static_cast<int>(QChar::unicodeVersion(C)) <= OrderTables::QtUnicodeVersion;
}

// What Unicode changed since in characters the tables know: 15.1 gave three the simple case
// folding they lacked, 16.0 made U+1171E a spacing mark. The tables keep their own version's
// data, made from Debian 12's Qt, so a later Qt differs from them there and there alone.
constexpr int Unicode15_1 = 26, Unicode16_0 = 27; // QChar's numbers, which Debian 12's Qt lacks
constexpr std::pair<char32_t, char32_t> FoldsSince15_1[] = {
    {0x1FD3, 0x0390}, {0x1FE3, 0x03B0}, {0xFB05, 0xFB06}};

bool ChangedAfterTables(int Version)
{
    return OrderTables::QtUnicodeVersion < Version &&
           static_cast<int>(QChar::currentUnicodeVersion()) >= Version;
}

// Qt's simple case folding of C, as of the tables' Unicode version.
char32_t QtFoldedAsTables(char32_t C)
{
    const char32_t Folded = QChar::toCaseFolded(C);
    if (ChangedAfterTables(Unicode15_1))
        for (const auto& [Code, Since] : FoldsSince15_1)
            if (C == Code && Folded == Since) return C;
    return Folded;
}

// Qt's general category of C, as of the tables' Unicode version.
QChar::Category QtCategoryAsTables(char32_t C)
{
    const QChar::Category Category = QChar::category(C);
    if (ChangedAfterTables(Unicode16_0) && C == 0x1171E && Category == QChar::Mark_SpacingCombining)
        return QChar::Mark_NonSpacing;
    return Category;
}

TEST(UnicodeTables, EveryCodePointAsQtHasIt)
{
    for (char32_t C = 0; C <= 0x10FFFF; ++C) {
        if (!KnownToTables(C)) continue;
        const char32_t Folded = QtFoldedAsTables(C);
        ASSERT_EQ(SimpleCaseFolded(C), Folded) << std::hex << static_cast<unsigned>(C);
        ASSERT_EQ(CombiningClass(C), QChar::combiningClass(C)) << std::hex << static_cast<unsigned>(C);
        const QChar::Category Category = QtCategoryAsTables(C);
        const bool Mark = C <= 0xFFFF && Category == QChar::Mark_NonSpacing;
        ASSERT_EQ(IsNonSpacingMark(C), Mark) << std::hex << static_cast<unsigned>(C);
        ASSERT_EQ(IsFormatControl(C), Category == QChar::Other_Format)
            << std::hex << static_cast<unsigned>(C);
        // A terminal draws the marks, and the Hangul vowel and final jamo, into the character
        // before them.
        const bool Jamo = ((C >= 0x1160 && C <= 0x11FF) || (C >= 0xD7B0 && C <= 0xD7FF)) &&
                          Category == QChar::Letter_Other;
        const bool Drawn = Category == QChar::Mark_NonSpacing || Category == QChar::Mark_Enclosing;
        ASSERT_EQ(TerminalColumns(C) == 0, Drawn || Jamo) << std::hex << static_cast<unsigned>(C);
        if (C >= 0xD800 && C <= 0xDFFF) continue; // no character of a decoded name
        const QString Alone = TextOf(C);
        ASSERT_EQ(ToQString(CaseFolded(Units(Alone))),
                  Folded == QChar::toCaseFolded(C) ? Alone.toCaseFolded() : TextOf(Folded))
            << std::hex << static_cast<unsigned>(C);
        ASSERT_EQ(CanonicalDecomposition(std::u32string(1, C)),
                  Codes(Alone.normalized(QString::NormalizationForm_D)))
            << std::hex << static_cast<unsigned>(C);
    }
}

// Marks of several classes in every order after letters, precomposed and decomposed, Hangul
// syllables and loose jamo, marks beyond U+FFFF, letters that fold to other planes or change
// length, and what a name with stray bytes and marks shows.
const std::vector<std::string>& Pieces()
{
    // clang-format off
    static const std::vector<std::string> P = {
        "a", "A", "e", "z", "I", "s", "S", ".v64", " ", "\xCC\x81" /* acute, 230 */,
        "\xCC\xA3" /* dot below, 220 */, "\xCC\x88" /* diaeresis, 230 */, "\xCC\xA7" /* cedilla, 202 */,
        "\xCD\x85" /* ypogegrammeni, 240 */, "\xD6\xB0" /* Hebrew sheva, 10 */, "\xE0\xA4\xBC" /* nukta, 7 */,
        "\xE3\x82\x99" /* kana voiced, 8 */, "\xC3\xA9" /* e-acute */, "\xC3\x89", "\xE1\xBA\xA0" /* A dot below */,
        "\xE1\xBB\x87" /* e circumflex dot below */, "\xC7\x95" /* U diaeresis macron */,
        "\xCE\x90" /* iota dialytika tonos */, "\xE1\xBE\x88" /* Alpha psili prosgegrammeni */,
        "\xCE\xA3", "\xCF\x83", "\xCF\x82" /* sigmas */, "\xC3\x9F", "\xE1\xBA\x9E" /* sharp s */,
        "\xC4\xB0", "\xC4\xB1" /* dotted and dotless i */, "\xEF\xAC\x80" /* ff */, "\xC5\x89" /* 'n */,
        "\xEA\xB0\x80", "\xED\x9E\xA3", "\xEA\xB0\x81" /* Hangul syllables */, "\xE1\x84\x80",
        "\xE1\x85\xA1", "\xE1\x86\xA8" /* jamo L, V, T */, "\xF0\x9D\x85\xA5", "\xF0\x9D\x85\xA7" /* marks
        beyond U+FFFF */, "\xF0\x9D\x85\x9E" /* a note that decomposes to them */, "\xF0\x90\x90\x80" /* Deseret */,
        "\xF0\x9E\xA4\x80" /* Adlam */, "\xE2\x84\xAB" /* Angstrom sign */, "\xE2\x84\xA6" /* Ohm sign */,
        "\xEF\xBB\xBF" /* BOM */, "\xE2\x80\xAE" /* right-to-left override */, "\xFF", "\xC3", "\xE2\x82",
        "\xF0\x9F\x98\x80", "\xEE\x80\x80", "\xEF\xBF\xBD", "\x7F", "\xC2\xAD" /* soft hyphen */,
        "\xE2\x80\x8D" /* zero width joiner */, "\xF3\xA0\x81\x81" /* tag A */, "\xD8\x80" /* Arabic number sign */,
    };
    // clang-format on
    return P;
}

std::string RandomName(std::mt19937& Random, std::size_t Length)
{
    std::uniform_int_distribution<std::size_t> Pick(0, Pieces().size() - 1);
    std::string Name;
    for (std::size_t K = 0; K < Length; ++K) Name += Pieces()[Pick(Random)];
    return Name;
}

TEST(UnicodeTables, NamesShowAndSortAsQtHasThem)
{
    std::vector<std::string> Names = {
        "a\xCC\x81\xCC\xA3.v64",
        "a\xCC\xA3\xCC\x81.v64",
        "\xE1\xBA\xA1\xCC\x81",
        "\xE1\xBA\xA5\xCC\xA3",
        "\xCC\x81\xCC\xA3 leading marks",
        "\xCE\x90\xCD\x85\xCC\xA3",
        "\xEA\xB0\x81\xE1\x86\xA8",
        "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8",
        "\xEF\xBB\xBF\xEF\xBB\xBF"
        "bom",
        "x\xEF\xBB\xBF",
        "rtl\xE2\x80\xAEgnp.v64",
        "bad\xFF\xFE\xC3(.v64",
        "\xF0\x9D\x85\x9E\xF0\x9D\x85\xA5",
        "",
    };
    std::mt19937 Random(7);
    for (int K = 0; K < 3000; ++K) Names.push_back(RandomName(Random, 1 + K % 7));
    for (const std::string& Name : Names) {
        const QString Shown = QtShown(Name);
        ASSERT_EQ(ToQString(ShownName(Name)), Shown) << Hex(Shown);
        ASSERT_EQ(DisplayFileName(Name), Shown) << Hex(Shown);
        ASSERT_EQ(ToQString(CaseFolded(Units(Shown))), Shown.toCaseFolded()) << Hex(Shown);
        ASSERT_EQ(ToQString(AccentlessFolded(Units(Shown))), QtAccentlessFolded(Shown)) << Hex(Shown);
    }
    std::vector<std::string> Sorted = Names, Expected = Names;
    SortFileNames(Sorted);
    std::sort(Expected.begin(), Expected.end(), QtBefore);
    EXPECT_EQ(Sorted, Expected);
}

} // namespace
