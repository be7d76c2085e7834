// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Where files to open come from: what the opening of a file does beside
// opening it (the recent files, the open dialog's folder) depends on it.
enum class OpenedFrom { Dialog, CommandLine, Drop, RecentFiles, Restore };
