#include "x11naturalscrolling.h"

#include "x11errortrap.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdint>
#include <cstring>

namespace platform {
namespace {

/// One item of a device property: `format` is 8, 16 or 32 bits per item, as the server reports it.
std::optional<qint32> propertyItem(Display *display, int deviceId, Atom property, int format, unsigned long item)
{
    Atom type = None;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // The length is in 32-bit units; two cover every item read here.
    if (XIGetProperty(display, deviceId, property, 0, 2, False, AnyPropertyType, &type, &actualFormat, &count,
                      &after, &data) != Success)
        return std::nullopt;
    std::optional<qint32> value;
    if (data && type != None && actualFormat == format && item < count) {
        // Unlike window properties, device property items come at their own size, not as longs.
        if (format == 8) {
            value = qint32(reinterpret_cast<const std::int8_t *>(data)[item]);
        } else if (format == 32) {
            std::int32_t raw = 0;
            std::memcpy(&raw, data + item * 4, sizeof raw);
            value = raw;
        }
    }
    if (data)
        XFree(data);
    return value;
}

} // namespace

X11NaturalScrolling::X11NaturalScrolling()
{
    Display *display = m_connection.display();
    if (!display)
        return;
    int opcode = 0, event = 0, error = 0;
    int major = 2, minor = 0;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)
        || XIQueryVersion(display, &major, &minor) != Success)
        return;
    m_display = display;
    m_libinputNatural = XInternAtom(m_display, "libinput Natural Scrolling Enabled", False);
    m_evdevDistance = XInternAtom(m_display, "Evdev Scrolling Distance", False);
    m_synapticsDistance = XInternAtom(m_display, "Synaptics Scrolling Distance", False);
}

std::optional<bool> X11NaturalScrolling::deviceSetting(int deviceId)
{
    if (const std::optional<qint32> on = propertyItem(m_display, deviceId, m_libinputNatural, 8, 0))
        return *on != 0;
    // The older drivers invert a direction with a negative scrolling distance; the second item is the
    // horizontal one, which is the direction a flick travels.
    for (const unsigned long distance : {m_evdevDistance, m_synapticsDistance}) {
        if (const std::optional<qint32> horizontal = propertyItem(m_display, deviceId, distance, 32, 1))
            return *horizontal < 0;
    }
    return std::nullopt;
}

bool X11NaturalScrolling::isEnabled(qint64 deviceId)
{
    if (!m_display || m_connection.lost())
        return false;
    // A device can be unplugged between the event and this question.
    X11ErrorTrap trap(m_display);
    if (deviceId > XIAllMasterDevices && deviceId <= 0xFFFF) {
        if (const std::optional<bool> setting = deviceSetting(int(deviceId)))
            return *setting;
    }
    int count = 0;
    XIDeviceInfo *devices = XIQueryDevice(m_display, XIAllDevices, &count);
    bool natural = false;
    for (int i = 0; i < count && !natural; ++i) {
        if (devices[i].use == XISlavePointer)
            natural = deviceSetting(devices[i].deviceid).value_or(false);
    }
    if (devices)
        XIFreeDeviceInfo(devices);
    return natural;
}

} // namespace platform
