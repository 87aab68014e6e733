// SPDX-License-Identifier: MIT
#include "testsupport/received.h"

#include <sstream>

// Picks the well-formed report lines out of a program's output and parses each into a record,
// skipping the others.
std::vector<TReceivedLine> ReceivedLines(const std::vector<std::string>& Lines)
{
    std::vector<TReceivedLine> Out;
    for (const std::string& Line : Lines) {
        // The first and the last quote, so a name that contains quotes stays whole.
        const std::size_t Open = Line.find('"'), Close = Line.rfind('"');
        if (Line.rfind("received ", 0) != 0 || Open == std::string::npos || Close <= Open) continue;
        TReceivedLine R;
        R.NameField = Line.substr(Open + 1, Close - Open - 1);
        std::istringstream Head(Line.substr(9, Open - 9)), Tail(Line.substr(Close + 1));
        if (Head >> R.Number && Tail >> R.Size >> R.Sha256) Out.push_back(R);
    }
    return Out;
}
