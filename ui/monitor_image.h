#pragma once
// The picture on the "Monitor" page: a sketch of a Peltier module between its object and its
// heat sink, drawn at run time so the program carries no image files.

class QWidget;

namespace vkc {

QWidget* createMonitorImage();

}  // namespace vkc
