#pragma once
// The program's windows, created in start-up order: the main window, then its three dialogs.
#include "apn.h"
#include "gps.h"
#include "main_window.h"
#include "password.h"

namespace xiema {

struct Forms {
    Forms() { Form1.SetDialogs(&Form2, &Form4, &Form5); }
    TForm1 Form1;
    TForm2 Form2{Form1};
    TForm4 Form4{Form1};
    TForm5 Form5{Form1};
};

} // namespace xiema
