// The window tests run offscreen, in the application object the viewer uses,
// with the test key as the volume key.
#include "VolumeFixture.h"
#include "app/start/ViewerApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("ZKVIEWER_VOLUME_KEY", zktest::TestKey);
    qunsetenv("ZKVIEWER_VOLUME_KEY_FILE");
    TViewerApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
