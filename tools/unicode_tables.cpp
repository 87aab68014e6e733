// SPDX-License-Identifier: MIT
// skarvello-unicode-tables SOURCE_DIR: writes the checked-in Unicode tables of the tree at
// SOURCE_DIR from the QtCore it is linked to. The catalogue's (catalogue/unicodetables.h) are
// what the file-list order and the masks use: QChar's simple case folding, QString's case
// folding where it differs from that, each character's canonical decomposition as
// QString::normalized gives it (Hangul syllables left to their rule), the combining classes
// and the non-spacing marks of the Basic Multilingual Plane. So the Qt-free catalogue orders
// and matches names exactly as Qt does, and the tests compare them with Qt code point by code
// point. Base's (base/unicodetables.h) are what printed names use: the format characters
// (general category Cf), which are escaped, and the columns a terminal gives the others, as
// glibc's wcwidth has them in C.UTF-8: 2 for East Asian Wide and Fullwidth, 0 for the marks (Mn,
// Me) and the Hangul vowel and final jamo drawn into the syllable before them. That is the measure
// the terminal's other programs count with; the tests hold it to Qt's marks.
#include <QChar>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr char32_t Last = 0x10FFFF;
constexpr char32_t HangulFirst = 0xAC00, HangulCount = 11172;

bool IsSurrogate(char32_t C) { return C >= 0xD800 && C <= 0xDFFF; }

std::vector<char32_t> CodePoints(const QString& Text)
{
    std::vector<char32_t> Out;
    for (const char32_t C : Text.toUcs4()) Out.push_back(C);
    return Out;
}

// C as a text of its own (QString::fromUcs4 would take a leading U+FEFF for a byte-order mark).
QString TextOf(char32_t C)
{
    QString Out;
    if (C > 0xFFFF) {
        Out += QChar(QChar::highSurrogate(C));
        Out += QChar(QChar::lowSurrogate(C));
    } else {
        Out += QChar(static_cast<char16_t>(C));
    }
    return Out;
}

std::string Hex(char32_t C)
{
    char Buffer[16];
    std::snprintf(Buffer, sizeof Buffer, "0x%X", static_cast<unsigned>(C));
    return Buffer;
}

// One entry of a table, "{A, B, C}". Appended piece by piece: GCC 12 warns, wrongly, of an
// overlapping copy in a chain of string additions that starts with a literal.
std::string Entry(std::initializer_list<std::string> Fields)
{
    std::string Text = "{";
    for (const std::string& Field : Fields) {
        if (Text.size() > 1) Text += ", ";
        Text += Field;
    }
    Text += '}';
    return Text;
}

// Entries of a table, ten to a line.
class TList {
public:
    explicit TList(std::string Name) : FName(std::move(Name)) {}
    void Add(const std::string& Entry) { FEntries.push_back(Entry); }
    void Write(std::FILE* Out, const char* Type) const
    {
        std::fprintf(Out, "inline constexpr std::array<%s, %zu> %s = {{", Type, FEntries.size(),
                     FName.c_str());
        for (std::size_t K = 0; K < FEntries.size(); ++K)
            std::fprintf(Out, "%s%s,", K % 10 == 0 ? "\n    " : " ", FEntries[K].c_str());
        std::fprintf(Out, "\n}};\n\n");
    }

private:
    std::string FName;
    std::vector<std::string> FEntries;
};

// Runs of consecutive code points with the same value, as {first, last, value}.
class TRanges {
public:
    explicit TRanges(std::string Name) : FList(std::move(Name)) {}
    void Add(char32_t C, unsigned Value)
    {
        if (FOpen && C == FLast + 1 && Value == FValue) {
            FLast = C;
            return;
        }
        Flush();
        FOpen = Value != 0;
        FFirst = FLast = C;
        FValue = Value;
    }
    void Write(std::FILE* Out, const char* Type)
    {
        Flush();
        FList.Write(Out, Type);
    }

private:
    void Flush()
    {
        if (!FOpen) return;
        FList.Add(Entry({Hex(FFirst), Hex(FLast), std::to_string(FValue)}));
        FOpen = false;
    }
    TList FList;
    bool FOpen = false;
    char32_t FFirst = 0, FLast = 0;
    unsigned FValue = 0;
};

[[noreturn]] void Fail(const std::string& Why)
{
    std::fprintf(stderr, "skarvello-unicode-tables: %s\n", Why.c_str());
    std::exit(1);
}

// The catalogue's tables.
struct TOrderTables {
    TList SimpleFolds{"SimpleFolds"}, TextFolds{"TextFolds"}, Decompositions{"Decompositions"};
    TList TextFoldUnits{"TextFoldCodes"}, DecompositionCodes{"DecompositionCodes"};
    TRanges Classes{"CombiningClasses"}, Marks{"NonSpacingMarks"};
    std::size_t TextFoldUsed = 0, DecompositionUsed = 0;

    void AddFolding(char32_t C, const QString& Alone, char32_t Simple)
    {
        // The string folding is taken alone and after a letter that folds, since QString
        // takes another path once a character has changed; the tables hold one folding.
        const QString Folded = Alone.toCaseFolded();
        if ((QStringLiteral("A") + Alone).toCaseFolded() != QStringLiteral("a") + Folded)
            Fail("QString folds " + Hex(C) + " differently after a folded letter");
        const std::vector<char32_t> FoldedCodes = CodePoints(Folded);
        if (FoldedCodes == std::vector<char32_t>{Simple}) return;
        TextFolds.Add(Entry({Hex(C), std::to_string(TextFoldUsed), std::to_string(FoldedCodes.size())}));
        for (const char32_t F : FoldedCodes) TextFoldUnits.Add(Hex(F));
        TextFoldUsed += FoldedCodes.size();
    }

    void AddDecomposition(char32_t C, const QString& Alone)
    {
        if (C >= HangulFirst && C < HangulFirst + HangulCount) return;
        const std::vector<char32_t> Decomposed = CodePoints(Alone.normalized(QString::NormalizationForm_D));
        if (Decomposed == std::vector<char32_t>{C}) return;
        Decompositions.Add(
            Entry({Hex(C), std::to_string(DecompositionUsed), std::to_string(Decomposed.size())}));
        for (const char32_t D : Decomposed) DecompositionCodes.Add(Hex(D));
        DecompositionUsed += Decomposed.size();
    }

    void Add(char32_t C)
    {
        Classes.Add(C, QChar::combiningClass(C));
        Marks.Add(C, C <= 0xFFFF && QChar::category(C) == QChar::Mark_NonSpacing ? 1 : 0);
        const char32_t Simple = QChar::toCaseFolded(C);
        if (Simple != C) SimpleFolds.Add(Entry({Hex(C), Hex(Simple)}));
        if (IsSurrogate(C)) return; // never a character of a decoded name
        // Unicode maps no unassigned code point, and skipping the texts of those three quarters
        // of the range keeps the run short in a sanitizer build too.
        if (QChar::category(C) == QChar::Other_NotAssigned) return;
        const QString Alone = TextOf(C);
        AddFolding(C, Alone, Simple);
        AddDecomposition(C, Alone);
    }

    void Write(std::FILE* Out)
    {
        SimpleFolds.Write(Out, "TCodeMap");
        TextFolds.Write(Out, "TCodeSpan");
        TextFoldUnits.Write(Out, "char32_t");
        Decompositions.Write(Out, "TCodeSpan");
        DecompositionCodes.Write(Out, "char32_t");
        Classes.Write(Out, "TCodeRange");
        Marks.Write(Out, "TCodeRange");
    }
};

// Base's tables.
struct TPrintTables {
    TRanges Formats{"FormatCharacters"}, ZeroColumns{"ZeroColumns"}, TwoColumns{"TwoColumns"};

    void Add(char32_t C)
    {
        const bool Format = QChar::category(C) == QChar::Other_Format;
        const int Columns = IsSurrogate(C) || Format || C < 0x20 ? 1 : ::wcwidth(static_cast<wchar_t>(C));
        Formats.Add(C, Format ? 1 : 0);
        ZeroColumns.Add(C, Columns == 0 ? 1 : 0);
        TwoColumns.Add(C, Columns == 2 ? 1 : 0);
    }

    void Write(std::FILE* Out)
    {
        Formats.Write(Out, "TCodeRange");
        ZeroColumns.Write(Out, "TCodeRange");
        TwoColumns.Write(Out, "TCodeRange");
    }
};

void WriteHead(std::FILE* Out, const char* What, const char* Namespace)
{
    std::fprintf(Out,
                 "// SPDX-License-Identifier: MIT\n"
                 "// %s.\n"
                 "// Written by skarvello-unicode-tables from Qt %s: not to be edited. Remade from\n"
                 "// the source tree, with a build of it in build/:\n"
                 "//   cmake --build build --target skarvello-unicode-tables && "
                 "build/tools/skarvello-unicode-tables .\n"
                 "#pragma once\n"
                 "#include \"base/unicoderange.h\"\n\n"
                 "#include <array>\n\n"
                 "namespace %s {\n\n"
                 "// The QChar::UnicodeVersion of the data: characters assigned later have no entry.\n"
                 "inline constexpr int QtUnicodeVersion = %d;\n\n",
                 What, qVersion(), Namespace, static_cast<int>(QChar::currentUnicodeVersion()));
}

// Written beside Target and renamed over it once whole: a run stopped or failing halfway (a full
// disk) leaves no cut table, and an earlier one stays as it was.
template <class TTables>
void WriteFile(const std::string& Target, const char* What, const char* Namespace, TTables& Tables)
{
    const std::string Partial = Target + ".part";
    std::FILE* Out = std::fopen(Partial.c_str(), "w");
    if (!Out) Fail("cannot write " + Partial + ": " + std::strerror(errno));
    WriteHead(Out, What, Namespace);
    Tables.Write(Out);
    std::fprintf(Out, "} // namespace %s\n", Namespace);
    const bool Written = std::ferror(Out) == 0;
    if (std::fclose(Out) != 0 || !Written || std::rename(Partial.c_str(), Target.c_str()) != 0) {
        const int Error = errno;
        std::remove(Partial.c_str());
        Fail("cannot write " + Target + ": " + std::strerror(Error));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) Fail("usage: skarvello-unicode-tables SOURCE_DIR");
    if (!std::setlocale(LC_CTYPE, "C.UTF-8")) Fail("no C.UTF-8 locale for the terminal columns");
    const std::string Source = argv[1];
    TOrderTables Order;
    TPrintTables Print;
    for (char32_t C = 0; C <= Last; ++C) {
        Order.Add(C);
        Print.Add(C);
    }
    WriteFile(Source + "/catalogue/unicodetables.h", "The Unicode data of the file-list order and the masks",
              "OrderTables", Order);
    WriteFile(Source + "/base/unicodetables.h",
              "The Unicode data of printed names: the format characters and the terminal columns",
              "PrintTables", Print);
    return 0;
}
