#include "startup.h"

#include "app/appinfo.h"
#include "app/kestrelmainform.h"
#include "app/ospreystartform.h"
#include "cad/ospreysettingform.h"
#include "platform/appearance.h"
#include "platform/events.h"

#include <QApplication>
#include <memory>

int runKestrel(QApplication& app)
{
    platform::applyDarkStyle(app);

    auto* splash = new TOspreyStartForm;
    splash->Label1->setText(appinfo::splashName());
    splash->show();
    platform::pumpEvents();


    // The main window reads its settings and scans the first tree while the
    // splash shows. The viewer window and the insertion settings dialog are
    // made here too once they exist.
    std::unique_ptr<TKestrelMainForm> form(new TKestrelMainForm);
    form->show();
    // The insertion settings dialog, made once and shown on demand.
    std::unique_ptr<TOspreySettingForm> settingForm(new TOspreySettingForm);

    splash->deleteLater();
    const int code = app.exec();
    settingForm.reset();
    form.reset();
    return code;
}
