#pragma once
// The window's layout as shipped with the program (the layout files are built in as a
// resource), and the creation of the controls it describes in the control model.

#include "controls/control_model.h"
#include "controls/layout_node.h"

#include <QHash>
#include <QString>

namespace vkc {

// The top-level element of the shipped description: the `window` with its tab control,
// bottom strip and timers. Parsed once; a malformed shipped description is a build defect
// and aborts with its file and line.
const LayoutNode& windowLayout();

// Creates every control the layout names, with its initial state: pages, groups, buttons,
// check boxes, text boxes, lists, progress bars, labels, charts, timers and the bottom strip.
// The rows of the binding table are created by the parameter engine; the layout only places
// them, so rows are skipped here.
void createWindowControls(ControlModel& model);

// The caption of the innermost group each bound row and named control stands in, by name.
QHash<QString, QString> groupCaptions(const LayoutNode& root);

// Depth-first search for the element of that name; nullptr when there is none.
const LayoutNode* findLayoutNode(const LayoutNode& root, const QString& name);

}  // namespace vkc
