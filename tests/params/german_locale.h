#pragma once
// Runs a test under a locale that writes "," as decimal separator; a base listed before the
// window, so the window's number texts are made in it.

#include <QLocale>

namespace vkc::test {

struct GermanLocale {
  GermanLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
  ~GermanLocale() { QLocale::setDefault(previous); }
  GermanLocale(const GermanLocale&) = delete;
  GermanLocale& operator=(const GermanLocale&) = delete;

  QLocale previous;
};

}  // namespace vkc::test
