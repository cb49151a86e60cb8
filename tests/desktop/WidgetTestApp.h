#pragma once
// One application object for a widget test binary, offscreen unless the environment names a
// platform. A test environment deletes it before exit, since Qt's own globals are gone by the
// time static objects are destroyed.

#include <QApplication>

#include <gtest/gtest.h>

namespace quorist::test {

class WidgetTestApp final : public ::testing::Environment {
public:
    static QApplication& app()
    {
        if (!s_app) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "widget-test";
            static char* argv[] = {name, nullptr};
            s_app = new QApplication(argc, argv);
        }
        return *s_app;
    }
    void TearDown() override
    {
        delete s_app;
        s_app = nullptr;
    }

private:
    static inline QApplication* s_app = nullptr;
};

inline const ::testing::Environment* const widgetTestAppEnvironment =
    ::testing::AddGlobalTestEnvironment(new WidgetTestApp);

inline QApplication& app()
{
    return WidgetTestApp::app();
}

} // namespace quorist::test
