// Placeholder of the help window.
#include "HelpWindow.h"

void ShowHelpContents(QWidget*) {}
