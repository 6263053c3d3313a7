#pragma once
// Process-wide state of a program in the machine: its Windows current directory, and the hold on
// it (ShareLocks.h) that keeps other programs from removing it.
#include <string>

namespace plat::sim {

// The current directory as an absolute Windows path without a trailing backslash except for a
// root. First use takes it from the environment variable NIVSIM_CWD ("C:\" when unset).
std::string CurrentDirectory();
void StoreCurrentDirectory(const std::string& expandedPath);
// Forgets the current directory (the next use reads NIVSIM_CWD again) and lets go of its hold;
// after UseMachine.
void ResetProcessState();
// Replaces the hold on the current directory by fd (a HoldDirectory descriptor, or -1). A program
// of the machine starts with the hold its parent handed it (the descriptor NIVSIM_CWD_FD names).
void HoldCurrentDirectory(int fd);
// The descriptor a parent hands its child as the hold on the child's current directory.
constexpr int kChildDirectoryHoldFd = 201;
// The descriptor a parent hands its child as the hold on the child's image.
constexpr int kChildImageHoldFd = 200;

}  // namespace plat::sim
