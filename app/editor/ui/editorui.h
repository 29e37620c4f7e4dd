#pragma once
// The model editor's windows: the model tree, the plan and 3D views, the commands that add to a
// model and the property dialogs. Each lives in a file of its own in this folder.
