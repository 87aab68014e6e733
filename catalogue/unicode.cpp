// SPDX-License-Identifier: MIT
#include "catalogue/unicode.h"

#include "base/unicoderange.h"
#include "catalogue/text.h"
#include "catalogue/unicodetables.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

using namespace OrderTables;

constexpr char32_t HangulFirst = 0xAC00, HangulCount = 11172;
// JamoT lies one before the first trailing consonant, since a trailing index of 0 means that there
// is none.
constexpr char32_t JamoL = 0x1100, JamoV = 0x1161, JamoT = 0x11A7;
constexpr char32_t JamoVCount = 21, JamoTCount = 28;

std::u32string CodePoints(std::u16string_view Text)
{
    std::u32string Out;
    Out.reserve(Text.size());
    for (std::size_t K = 0; K < Text.size(); ++K) {
        const char16_t U = Text[K];
        // D83D DE00 becomes 0x10000 + 0xF400 + 0x200 = U+1F600. A surrogate without its partner is
        // kept as a code of its own.
        if (U >= 0xD800 && U <= 0xDBFF && K + 1 < Text.size() && Text[K + 1] >= 0xDC00 &&
            Text[K + 1] <= 0xDFFF) {
            Out += 0x10000 + ((char32_t(U) - 0xD800) << 10) + (Text[K + 1] - 0xDC00);
            ++K;
        } else {
            Out += U;
        }
    }
    return Out;
}

void AppendCaseFolded(std::u16string& Out, char32_t C)
{
    if (const TCodeSpan* Span = FindSpan(TextFolds, C)) {
        for (std::uint32_t K = 0; K < Span->Length; ++K) AppendUtf16(Out, TextFoldCodes[Span->Start + K]);
        return;
    }
    AppendUtf16(Out, SimpleCaseFolded(C));
}

void AppendDecomposed(std::u32string& Out, char32_t C)
{
    if (C >= HangulFirst && C < HangulFirst + HangulCount) {
        // For U+D55C, S is 10588: 10588 / 588 = 18 gives U+1112, the remainder 4 gives vowel 0,
        // U+1161, and trailing index 4, U+11AB.
        const char32_t S = C - HangulFirst;
        Out += JamoL + S / (JamoVCount * JamoTCount);
        Out += JamoV + S % (JamoVCount * JamoTCount) / JamoTCount;
        if (S % JamoTCount != 0) Out += JamoT + S % JamoTCount;
        return;
    }
    // The codes found are not looked up again, so each table entry must already be fully
    // decomposed.
    if (const TCodeSpan* Span = FindSpan(Decompositions, C))
        Out.append(DecompositionCodes.data() + Span->Start, Span->Length);
    else
        Out += C;
}

} // namespace

char32_t SimpleCaseFolded(char32_t C)
{
    if (C < 0x80) return (C >= 'A' && C <= 'Z') ? C + 0x20 : C;
    const auto At = std::lower_bound(SimpleFolds.begin(), SimpleFolds.end(), C,
                                     [](const TCodeMap& M, char32_t Code) { return M.Code < Code; });
    return At != SimpleFolds.end() && At->Code == C ? At->Mapped : C;
}

std::u16string CaseFolded(std::u16string_view Text)
{
    std::u16string Out;
    Out.reserve(Text.size());
    for (const char32_t C : CodePoints(Text)) AppendCaseFolded(Out, C);
    return Out;
}

int CombiningClass(char32_t C) { return C < 0x300 ? 0 : static_cast<int>(RangeValue(CombiningClasses, C)); }

bool IsNonSpacingMark(char32_t C) { return C >= 0x300 && RangeValue(NonSpacingMarks, C) != 0; }

std::u32string CanonicalDecomposition(std::u32string_view Text)
{
    std::u32string Out;
    Out.reserve(Text.size());
    for (const char32_t C : Text) AppendDecomposed(Out, C);
    // A stable insertion sort of each run of combining characters by class; a class-0
    // character ends a run.
    for (std::size_t K = 1; K < Out.size(); ++K) {
        const char32_t C = Out[K];
        const int Class = CombiningClass(C);
        if (Class == 0) continue;
        std::size_t J = K;
        // Strictly greater keeps marks of equal class in their order, and a class-0 character
        // stops the move. U+0301 (230) before U+0323 (220) changes places with it.
        while (J > 0 && CombiningClass(Out[J - 1]) > Class) {
            Out[J] = Out[J - 1];
            --J;
        }
        Out[J] = C;
    }
    return Out;
}

std::u16string AccentlessFolded(std::u16string_view Shown)
{
    std::u16string Out;
    Out.reserve(Shown.size());
    for (const char32_t C : CanonicalDecomposition(CodePoints(Shown)))
        if (!IsNonSpacingMark(C)) AppendCaseFolded(Out, C);
    return Out;
}
