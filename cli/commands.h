#pragma once
// The commands of skarvello-cli. Args: the words after the command's name. Each returns the
// process's exit status: 0 done, 1 failed (message with "." on standard error), 2 usage error.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

int RunSend(const std::vector<std::string>& Args);
int RunList(const std::vector<std::string>& Args);

// The printer port whose registers `send` with these Args will use, so that main() can ask
// for exactly those before anything else runs; none for --simulate, --help or a usage error.
std::optional<std::uint16_t> SendPortToGrant(const std::vector<std::string>& Args);

// The usage of every command.
void PrintUsage(std::FILE* To);
