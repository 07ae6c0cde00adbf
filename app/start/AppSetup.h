#pragma once

class QApplication;

// What every run of the viewer sets on its application object: name,
// Qt's Chinese texts, the style sheet and the window icon.
void SetUpViewerApplication(QApplication& app);
