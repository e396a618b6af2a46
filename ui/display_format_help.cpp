/*
 * Fills a non-modal window with a fixed list of text lines, one row per line. The lines are built
 * on first use and then shared by reference; the constructor adds them to its list, and every
 * later opening shows that same list without rebuilding it.
 */
#include "ui/display_format_help.h"

#include <QListWidget>
#include <QVBoxLayout>

namespace vkc {

namespace {
constexpr int kClientWidth = 771;
constexpr int kClientHeight = 275;
}  // namespace

// The static list is initialised once and lives until the program ends, so callers may keep the
// reference. Rows appear in the order given here, and the empty strings become blank rows that
// separate the sections.
const QStringList& displayFormatInstructionLines() {
  static const QStringList lines{
      QStringLiteral("Examples:"),
      QStringLiteral("  CH1 Object Temperature: Object:\t{1000;1;3;6}°C \tText shown on display:   22.132°C"),
      QStringLiteral("  CH2 Object Temperature: Object:\t{1000;2;3;6;1;F}°F \tText shown on display:   68.003°F"),
      QStringLiteral("  CH1 Target Temperature: Nominal:\t{1010;1;1;5;1;K} K\tText shown on display:   288.15 K"),
      QStringLiteral("  TEC Error Message:\t\t{ERRMSG}\tDisplay shows description of current Error"),
      QStringLiteral("  TEC Error Information:\t\t{ERRINF}\tDisplay shows Error Number, Error Instance and Error Parameter."),
      QString(),
      QStringLiteral("Description: "),
      QStringLiteral("Text outside of curly brackets {} is displayed unaltered. Text inside those brackets is used to "
                     "describe parameters and must follow this syntax:"),
      QStringLiteral("{Parameter ID;Instance;Fractional Points;Number of Digits;Argument Type (optional);Argument ID "
                     "(optional)}"),
      QString(),
      QStringLiteral("Parameter ID:\tParameter ID\t\t\t\t\tValue Range: 0 - 65535"),
      QStringLiteral("Instance:\t\tInstance, Instance = 1 for Channel 1 and = 2 for Channel 2\tValue Range: 1 - 255"),
      QStringLiteral("Fractional Digits:\tNumber of digits that will be shown after the decimal point\tValue Range: 0 - 6"),
      QStringLiteral("Number of Digits:\tTotal number of digits that will be shown\t\t\tValue Range: 0 - 13"),
      QStringLiteral("Argument Type:\tOptional argument type, Type 1 = Temp Format\t\tValue Range: 0 - 1"),
      QStringLiteral("Argument ID:\tArgument ID used in combination with Argument type\tTemp Format: C = Celsius "
                     "(Default), F = Fahrenheit, K = Kelvin"),
  };
  return lines;
}

// The flags are spelled out so the title bar gets a close button but no minimise or maximise
// button.
DisplayFormatStringInstructions::DisplayFormatStringInstructions(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("DisplayFormatStringInstructions"));
  setWindowTitle(QStringLiteral("Display Format String Instructions"));
  setModal(false);
  auto* list = new QListWidget(this);
  list->setObjectName(QStringLiteral("listBox_DisplayFormatInstructions"));
  // Without selection and focus the rows behave as plain text: a click highlights nothing and the
  // keyboard never lands in the list.
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setFocusPolicy(Qt::NoFocus);
  list->addItems(displayFormatInstructionLines());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list);
  resize(kClientWidth, kClientHeight);
}

void DisplayFormatStringInstructions::showInstructions() {
  // show() alone changes nothing for a window that is already visible but covered, so it is also
  // raised and given the keyboard focus.
  show();
  raise();
  activateWindow();
}

}  // namespace vkc
