#pragma once
// The life-cycle tool command: the component made once from its registration and kept while the
// program runs, the model completed from the components database, and a further assessment
// window for it at every use.
namespace vexo {

class CSplitterFrame;

// Enabled in the plan mode with a model of at least one instance, when the component is held
// or registered.
bool LifeCycleEnabled(const CSplitterFrame& frame);
void RunLifeCycle(CSplitterFrame& frame);

// The assessment window of the open project among the pictures of --screenshots, when the
// component is registered.
void AddLifeCycleScreen();

}  // namespace vexo
