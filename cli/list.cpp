// skarvello-cli list: the catalogue of one directory, one tab-separated row per listed file.
#include "catalogue/filelist.h"
#include "catalogue/rebuild.h"
#include "cli/commands.h"
#include "base/exceptions.h"

#include <cerrno>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Collects the grid's body rows; the status bar and the progress bar have nowhere to show.
class TListView : public TCatalogueView {
public:
    TListView(std::string Directory, std::vector<std::string> Files)
        : Directory(std::move(Directory)), Files(std::move(Files))
    {
    }
    void SetPanelText(int, const QString&) override {}
    void UpdateStatusBar() override {}
    void SetProgressMax(std::uint16_t) override {}
    void SetProgressPosition(std::uint16_t Value) override { Position = Value; }
    std::uint16_t ProgressPosition() const override { return Position; }
    void SetRowCount(int Rows) override { Cells.resize(static_cast<std::size_t>(Rows < 1 ? 1 : Rows)); }
    void SetFixedRows(int) override {}
    void SetCell(int Col, int Row, const QString& Text) override
    {
        // Like a grid's cells, a row past the row count can still be written.
        if (static_cast<std::size_t>(Row) >= Cells.size()) Cells.resize(static_cast<std::size_t>(Row) + 1);
        Cells[static_cast<std::size_t>(Row)].at(static_cast<std::size_t>(Col)) = Text;
    }
    void SetRowFileName(int, const std::string&) override {}
    int FileCount() const override { return static_cast<int>(Files.size()); }
    std::string FileItem(int Index) const override { return Files.at(static_cast<std::size_t>(Index)); }
    std::string FileListDirectory() const override { return Directory; }
    int ClockSeconds() override { return LocalClockSeconds(); }

    std::vector<std::array<QString, 3>> Cells;

private:
    std::string Directory;
    std::vector<std::string> Files;
    std::uint16_t Position = 0;
};

// Backslash and control characters escaped, so that one row is always one line of three fields.
void AppendEscaped(std::string& Out, const QString& Text)
{
    static const char Hex[] = "0123456789ABCDEF";
    QString Escaped;
    Escaped.reserve(Text.size());
    for (QChar C : Text) {
        if (C == u'\\') {
            Escaped += QLatin1StringView("\\\\");
        } else if (C.unicode() < 0x20) {
            Escaped += QLatin1StringView("\\x");
            Escaped += QLatin1Char(Hex[C.unicode() >> 4]);
            Escaped += QLatin1Char(Hex[C.unicode() & 0xF]);
        } else {
            Escaped += C;
        }
    }
    Out += Escaped.toStdString();
}

const TCommandLine& Parser()
{
    static const TCommandLine P = CommandParser({{"mask", 0, TArgKind::Text}});
    return P;
}

int RunList(const std::string& Directory, const std::string& Mask)
{
    try {
        TListView View(Directory, ListFiles(Directory, Mask));
        ReadFileInformation(View);
        std::string Out;
        for (int Row = 1; Row <= View.FileCount(); ++Row) {
            const auto& Cells = View.Cells.at(static_cast<std::size_t>(Row));
            AppendEscaped(Out, Cells[0]);
            Out += '\t';
            AppendEscaped(Out, Cells[1]);
            Out += '\t';
            AppendEscaped(Out, Cells[2]);
            Out += '\n';
        }
        if (std::fwrite(Out.data(), 1, Out.size(), stdout) != Out.size() || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "Cannot write the catalogue: %s.\n", std::strerror(errno));
            return 1;
        }
    } catch (const EInOutError& E) {
        std::fprintf(stderr, "%s.\n", E.what());
        return 1;
    }
    return 0;
}

} // namespace

TPreparedCommand PrepareList(const std::vector<std::string>& Words)
{
    const TParsedArgs Args = Parser().Parse(Words);
    if (Args.Help || !Args.Error.empty()) return {{}, [Args] { return *Parser().Conclude(Args); }};
    const std::string Mask = Args.Text("mask").value_or(DoctorFilesMask);
    std::string Problem;
    if (Mask.empty())
        Problem = "empty mask";
    else if (Args.Operands.size() != 1)
        Problem = Args.Operands.empty() ? "no directory given" : "more than one directory given";
    if (!Problem.empty()) return {{}, [Problem] { return Parser().UsageError(Problem); }};
    return {{}, [Directory = Args.Operands.front(), Mask] { return RunList(Directory, Mask); }};
}
