// skarvello-cli list: the catalogue of one directory, one tab-separated row per listed file.
#include "catalogue/filelist.h"
#include "catalogue/rebuild.h"
#include "cli/commands.h"
#include "device/exceptions.h"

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
    QString escaped;
    escaped.reserve(Text.size());
    for (QChar c : Text) {
        if (c == u'\\') {
            escaped += QLatin1StringView("\\\\");
        } else if (c.unicode() < 0x20) {
            escaped += QLatin1StringView("\\x");
            escaped += QLatin1Char(Hex[c.unicode() >> 4]);
            escaped += QLatin1Char(Hex[c.unicode() & 0xF]);
        } else {
            escaped += c;
        }
    }
    Out += escaped.toStdString();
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
    std::string mask = DoctorFilesMask;
    std::vector<std::string> operands;
    bool options = true;
    for (const std::string& arg : Args) {
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "--help" || arg == "-h")) {
            PrintUsage(stdout);
            return 0;
        } else if (options && arg.rfind("--mask=", 0) == 0) {
            mask = arg.substr(7);
            if (mask.empty()) return UsageError("empty mask");
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option " + arg);
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.size() != 1)
        return UsageError(operands.empty() ? "no directory given" : "more than one directory given");
    const std::string& directory = operands.front();

    try {
        TListView view(directory, ListFiles(directory, mask));
        ReadFileInformation(view);
        std::string out;
        for (int row = 1; row <= view.FileCount(); ++row) {
            const auto& cells = view.Cells.at(static_cast<std::size_t>(row));
            AppendEscaped(out, cells[0]);
            out += '\t';
            AppendEscaped(out, cells[1]);
            out += '\t';
            AppendEscaped(out, cells[2]);
            out += '\n';
        }
        if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "Cannot write the catalogue: %s.\n", std::strerror(errno));
            return 1;
        }
    } catch (const EInOutError& e) {
        std::fprintf(stderr, "%s.\n", e.what());
        return 1;
    }
    return 0;
}
