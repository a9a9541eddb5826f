// One virtual /dev/i2c-N as umockdev serves it: each call a program makes on the
// device node (ioctl, read, write) reaches this handler, which brings in the
// caller's memory and hands the call to the bus's own worker; the worker runs it
// on the adapter and completes it, writing back what the call gives.
#pragma once

#include <umockdev.h>

#include <memory>

#include "lcdsim-run/g_ref.h"
#include "lcdsim-run/lcdsim_link.h"
#include "lcdsim-run/serial_worker.h"
#include "lcdsim-run/virtual_adapter.h"

namespace lcdrun {

class BusDevice {
public:
    BusDevice(const AdapterKind& kind, std::unique_ptr<LcdsimLink> link);
    ~BusDevice();
    BusDevice(const BusDevice&) = delete;
    BusDevice& operator=(const BusDevice&) = delete;

    UMockdevIoctlBase* handler() const { return handler_.get(); }

private:
    static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self);
    static gboolean onRead(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self);
    static gboolean onWrite(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self);
    void ioctl(UMockdevIoctlClient* client);
    void readOrWrite(UMockdevIoctlClient* client, bool read);

    std::unique_ptr<LcdsimLink> link_;
    VirtualAdapter adapter_;
    GRef<UMockdevIoctlBase> handler_;
    SerialWorker worker_;  // last: it ends first, while the rest is still there
};

}  // namespace lcdrun
