#pragma once
namespace vexobatch {
// The batch dialog on a copy of the example, before and after a batch of three rotations.
void AddBatchScreens();
}
