#pragma once
// The file copy stage of a run: the target directory with its standard subdirectories, the
// extraction of the subsystems' archives with the file inventory "uninst.inf", and the removal
// of the files of archives that no installed subsystem uses any more.
//
// The inventory (a description file in the install directory) has one section per extracted
// archive, named as the subsystem's "Archive" value names it: first "UsesCount", the number of
// installed subsystems that use the archive, then one entry per file the archive put on disk,
// named by its full path. An archive shared by several subsystems is extracted once; its files
// go when its counter falls to 0.
#include <array>
#include <string>

#include "app/RunProgress.h"
#include "archive/SetupZipReader.h"
#include "model/ArchiveList.h"
#include "model/SysNode.h"

namespace niv {

// Below the target directory, made in this order.
inline constexpr std::array<const char*, 6> kStandardSubdirectories = {
    "\\SYSTEM", "\\USER", "\\DATA", "\\EXE", "\\SOURCE", "\\SUBSYS"};

// Makes dir (removing what stands there first) with the standard subdirectories. False (after
// the message, with dir removed again) when a directory cannot be made; true on a cancel.
bool MAKEDIRSTRUCT(TRunProgress& run, const std::string& dir);

// Extracts the archives of the subsystems still to do in installTree (those not Selected) below
// installPath (no trailing backslash), each archive once, and saves the inventory. False, with
// the inventory as it was, when an archive cannot be opened, a member comes out bad ("Invalid
// archive"), anything else fails (its class and message are shown) or the run is cancelled.
bool EXTRACTCOMPONENTSFILES(TRunProgress& run, TSetupZipReader& reader,
                            const std::string& installPath, const TCustomSysNode& installTree);

// Lowers the counters of the archives in the inventory of the recorded install directory by
// the number of subsystems in deleteArchives that use them, and deletes the files of those that
// reach 0. Only files below the recorded install directory are ever deleted. Nothing without
// registry use.
void DELCOMPFILES(TRunProgress& run, const TArchiveList& deleteArchives);

// The path of a member below the destination directory, with a leading "\", as the reader puts
// it there: a drive in front is dropped. "" when the reader refuses the path (a part made of dots
// and blanks only, such as "..", or a ':') or when it names no file.
std::string MemberFilePath(const std::string& entryPath, const std::string& entryName);
// True when file lies below dir (no trailing backslash) by plain names: no part made of dots
// and blanks only, no ':', no empty part.
bool LiesBelow(const std::string& file, const std::string& dir);

}  // namespace niv
