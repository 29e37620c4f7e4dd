#pragma once
// Completing a model from the components database: every program runs this one import when
// it takes a model over (open, undo, every simulation, every batch variant). Whatever the
// project holds of layers and layered materials is discarded and read again, building
// elements by their SfB texts; then U-values are recomputed and finishes and PV materials
// are filled. The main program, the command-line runner and the batch runner differ only in
// where the database path comes from and in how they report; those differences are the
// host's settings below.
#include <functional>
#include <string>
#include <vector>

#include "koda/step.h"
#include "platform/messages.h"
#include "zandb5/api.h"
#include "zandb5/zandb.h"

namespace zandb {

// A recorded database path made absolute against the model file's folder. A path is
// relative when it is not empty, does not begin with a drive ("X:") and does not begin with
// a separator. The recorded text comes back unchanged when it is absolute, when there is no
// model path or when the joined path cannot be normalised.
ZANDB5_API std::string ResolveRecordedPath(const std::string& recorded, const std::string& modelFile);

// The command-line runner's search for the database file.
struct DatabaseSearch {
  std::string database;   // in: the recorded path made absolute; out: the settled path
  std::string modelFile;  // the model file's path
  std::string option;     // the --database path, may be empty
  std::function<void(const std::string&)> line;  // info lines
};
// True when a database file exists at the settled path.
ZANDB5_API bool FindDatabase(DatabaseSearch& search);

// How a host takes part in the import.
struct ImportHost {
  plat::WindowHandle parent = 0;
  int showCommand = kHide;
  bool runner = false;  // the runners: no texts, no document check, true/false result
  // Elements take their moisture layers when the database has moisture data; a run without
  // moisture in the constructions turns this off and so needs no moisture rows.
  bool moistureLayers = true;
  // Main program only (each may be empty):
  bool documentHasPath = false;
  std::function<void(const std::string&)> status;   // status-bar text
  std::function<void(const std::string&)> pending;  // the pending status text of the set-up
  // True when the model-list window exists and the frame is in simulation mode.
  std::function<bool()> simulationList;
  std::function<void(STEPheader* object, const char* section, const char* text)> listLine;
  // The document's database check (may let the user choose a file; updates `path`).
  std::function<void(std::string& path)> checkDatabase;
  std::function<void(unsigned type)> beep;
};

struct ImportResult {
  bool opened = false;
  int undefined = 0;  // elements without usable layers after the import
  // One text per undefined element: the element, its layer and the row the database lacks.
  std::vector<std::string> problems;
};

// The import on `model` (made the current model for the call). `path` is the database path
// as it stands; the document check may change it.
ZANDB5_API ImportResult ImportDatabase(STEPmodel* model, ZanDB& db, std::string& path, const ImportHost& host);

// The main program's form: the number of undefined elements, 1 when no database opened.
ZANDB5_API int ImportDatabaseElements(STEPmodel* model, ZanDB& db, std::string& path, const ImportHost& host);
// The runners' form: true when the database opened and every element is defined.
ZANDB5_API bool ImportDatabaseElements(STEPmodel* model, ZanDB& db, const std::string& path,
                                       plat::WindowHandle parent, int showCommand);

// Removes what the database put into a model: layered materials (with their phase-change
// data), curve points, layers and amounts; empties every element's layer list and deletes
// the elements that no construction with a face and no defaults record uses. Afterwards no
// instance of the model refers to anything removed.
ZANDB5_API void RemoveDatabaseParts(STEPmodel* model);

}  // namespace zandb
