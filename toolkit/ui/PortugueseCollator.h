#pragma once
// The order texts sort in: Portuguese ("Águas" among the A's, case and accents after the
// letters), whatever the system's locale. Built once; ICU behind Qt knows pt_PT everywhere.
#include <QCollator>

namespace ui {

const QCollator& PortugueseCollator();

}  // namespace ui
