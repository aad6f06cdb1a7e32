#include "PropertyBag.h"

#include <QtGlobal>

static void InitToolkitResourcesOnce()
{
}

void KorvaneToolkit_InitResources()
{
    InitToolkitResourcesOnce();
}
