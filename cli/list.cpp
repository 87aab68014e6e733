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

int UsageError(const std::string& Message)
{
    std::fprintf(stderr, "skarvello-cli list: %s\n", Message.c_str());
    PrintUsage(stderr);
    return 2;
}

} // namespace

int RunList(const std::vector<std::string>& Args)
{
    std::string Mask = DoctorFilesMask;
    std::vector<std::string> Operands;
    bool Options = true;
    for (const std::string& Arg : Args) {
        if (Options && Arg == "--") {
            Options = false;
        } else if (Options && (Arg == "--help" || Arg == "-h")) {
            PrintUsage(stdout);
            return 0;
        } else if (Options && Arg.rfind("--mask=", 0) == 0) {
            Mask = Arg.substr(7);
            if (Mask.empty()) return UsageError("empty mask");
        } else if (Options && Arg.size() > 1 && Arg[0] == '-') {
            return UsageError("unknown option " + Arg);
        } else {
            Operands.push_back(Arg);
        }
    }
    if (Operands.size() != 1)
        return UsageError(Operands.empty() ? "no directory given" : "more than one directory given");
    const std::string& Directory = Operands.front();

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
