#pragma once
// Shell of an in-process server module: the object base with one reference count for all the
// interfaces it answers, the class table behind DllGetClassObject, and the values a module
// writes for the programs that look for it.
#include <atomic>
#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/com.h"

namespace plat {

// Object of a server class serving one custom interface. It answers IUnknown, the custom IID
// and the extra IIDs given (the class's dispatch interfaces; they have no methods of their own,
// so the same pointer serves them), E_NOINTERFACE otherwise. It holds a module lock while it
// lives and deletes itself on its last Release.
template <class Interface>
class ServerObject : public Interface {
 public:
  ServerObject(ServerLockCount& locks, const IID& custom, std::initializer_list<IID> extra = {})
      : locks_(locks), custom_(custom) {
    int n = 0;
    for (const IID& iid : extra)
      if (n < kMaxExtra) extra_[n++] = iid;
    extraCount_ = n;
    locks_.Lock();
  }
  ServerObject(const ServerObject&) = delete;
  ServerObject& operator=(const ServerObject&) = delete;

  bool Answers(REFIID iid) const {
    if (iid == IID_IUnknown || iid == custom_) return true;
    for (int i = 0; i < extraCount_; ++i)
      if (iid == extra_[i]) return true;
    return false;
  }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (!Answers(iid)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *object = static_cast<Interface*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    const ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~ServerObject() { locks_.Unlock(); }
  ServerLockCount& locks() const { return locks_; }

 private:
  static constexpr int kMaxExtra = 4;
  std::atomic<ULONG> refs_{1};
  ServerLockCount& locks_;
  IID custom_;
  IID extra_[kMaxExtra]{};
  int extraCount_ = 0;
};

// One row of a module's class table: the class's registration and its factory.
struct ServerEntry {
  ServerClass cls;
  IClassFactory* factory;
};

// DllGetClassObject of a module with the given class table.
inline HRESULT GetServerClassObject(std::span<const ServerEntry> table, REFCLSID clsid,
                                    REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  for (const ServerEntry& e : table)
    if (e.cls.clsid == clsid) return e.factory->QueryInterface(iid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

// Registers every class of the table for the module holding `self` (an address inside it).
// SELFREG_E_CLASS at the first class that cannot be written.
HRESULT RegisterServerTable(std::span<const ServerEntry> table, const void* self);
// Removes the registration of every class; SELFREG_E_CLASS when one cannot be removed.
HRESULT UnregisterServerTable(std::span<const ServerEntry> table);

// Key of the program family's own settings under HKEY_CURRENT_USER, where a module leaves
// what its hosts read: "Software\Kelvara\ZanView".
inline constexpr std::string_view kHostSettingsPath = "Software\\Kelvara\\ZanView";
// Sets the string value `name` of key <kHostSettingsPath>\<feature>, creating the keys. False
// when it could not be written (the registration then fails).
bool WriteHostValue(std::string_view feature, std::string_view name, std::string_view text);

}  // namespace plat
