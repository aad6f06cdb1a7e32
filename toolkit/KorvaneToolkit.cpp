#include "PropertyBag.h"

#include <QtGlobal>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void InitToolkitResourcesOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    Q_INIT_RESOURCE(korvane_iconfont);
}

void KorvaneToolkit_InitResources()
{
    InitToolkitResourcesOnce();
}
