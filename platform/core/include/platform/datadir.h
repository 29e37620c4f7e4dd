#pragma once
// Where the program's data lies, in the build tree and in an installed tree.
#include <filesystem>

namespace plat {

// The folder of the program's data (the Climate folder, the template parts of a new project,
// the life-cycle database): <prefix>/share/vexo when the program runs from an installed tree,
// the program's own folder in the build tree.
std::filesystem::path DataDir();

// The standard components database that comes with the program: in the data folder when
// installed, <build>/data/Standard.zandb in the build tree.
std::filesystem::path StandardDatabase();

}  // namespace plat
