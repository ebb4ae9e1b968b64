/*
 * Supplies the process-wide input device monitor, looked up through SharedInstance by name.
 */
#include "InputDeviceMonitor.h"

#include "SharedInstance.h"

InputDeviceMonitor& InputDeviceMonitor::shared() {
    return SharedInstance<InputDeviceMonitor>::get("InputDeviceMonitor");
}
