// The program's help: an HTML user guide bundled with the program.
#pragma once

class QWidget;

// Shows the help window at its contents page (creating it on first use).
void ShowHelpContents(QWidget* parent);
