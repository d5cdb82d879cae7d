#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backends/desktop/TestStoreItem.h"
#include "backends/desktop/TestStoreRecords.h"
#include "engine/store/StoreService.h"
#include "platform/Result.h"

namespace CoinShell::Backends::Desktop::Gtk {

// A scripted answer to a purchase, for runs without anyone at the screen.
struct StoreAnswer {
    enum class Kind { Approve, Fail, Defer };
    // How long a deferred purchase waits for its approval unless the answer says.
    static constexpr std::int64_t DEFAULT_APPROVAL_MS = 2000;
    Kind kind = Kind::Approve;
    Engine::Store::PurchaseFailureReason reason = Engine::Store::PurchaseFailureReason::UserCancelled;
    // For a deferral: the wait until the purchase is approved.
    std::int64_t approveAfterMs = DEFAULT_APPROVAL_MS;

    // "approve", "cancel", "defer" (approved two seconds later), "defer:<N>s" or "defer:<N>ms"
    // (approved after that wait, up to a day), or the name of a failure reason; none for any other
    // text.
    static std::optional<StoreAnswer> Parse(const std::string& text);
    // Answers separated by commas ("approve,PaymentDeclined,approve"); none when the text is empty
    // or any of its answers is not one.
    static std::optional<std::vector<StoreAnswer>> ParseSequence(const std::string& text);
};

// The store of the desktop: no payments, the catalogue from the configuration, and transactions
// kept in SQLite in the data folder, open until confirmed and delivered again at every
// initialisation. It sells only what the catalogue lists: an identifier the app asks for and the
// catalogue does not list is answered as a product that is not available for purchase, as a real store
// answers one it does not sell. A deferred purchase is kept in the same file with the time it is to
// be approved, so that its approval comes also after a restart. How a purchase is answered follows the
// test-store mode (at once, a Buy/Cancel dialog, or a dialog offering every failure reason) unless
// scripted answers are given: then the n-th purchase the store starts takes the n-th answer, and the
// last answer stays for every purchase after it.
class DesktopTestStore : public Engine::Store::StoreService {
public:
    DesktopTestStore(std::filesystem::path dataFolder, std::vector<TestStoreItem> catalogue,
                     std::vector<StoreAnswer> answers = {});
    ~DesktopTestStore() override;

    // The window the dialogs belong to.
    void SetParentWindow(GtkWindow* window) { parent_ = window; }

    // The dialog that waits for the user's answer, or none.
    GtkWindow* OpenDialog() const { return dialog_; }

    // The catalogue entry for an identifier the app asks for.
    Engine::Store::StoreProduct EntryFor(const Engine::Store::ProductDefinition& definition) const;

protected:
    void InitializeImpl(const InitializeRequest& request) override;
    void PurchaseImpl(const Engine::Store::StoreProduct& product) override;
    void ConfirmImpl(const Engine::Store::StoreProduct& delivery) override;

private:
    void Answer(const Engine::Store::StoreProduct& product, const StoreAnswer& answer);
    void Deliver(const Engine::Store::StoreProduct& product);
    void AskUser(const Engine::Store::StoreProduct& product, bool offerFailures);
    void Defer(const Engine::Store::StoreProduct& product, std::int64_t approveAfterMs);
    // Approves the deferred purchase when its time comes (at once when it is due); once per run.
    void ScheduleApproval(const TestStoreDeferral& deferral);
    void Approve(const std::string& transactionId);
    // The records, opened by the first call; why they cannot be opened, for that call and every later one.
    Platform::Result<TestStoreRecords*> Records();

    std::filesystem::path dataFolder_;
    std::vector<TestStoreItem> items_;
    std::vector<StoreAnswer> answers_;
    std::size_t answered_ = 0;
    std::set<std::string> scheduledApprovals_;
    Engine::Store::TestStoreMode mode_ = Engine::Store::TestStoreMode::Default;
    std::optional<Platform::Result<std::unique_ptr<TestStoreRecords>>> records_;
    GtkWindow* parent_ = nullptr;
    GtkWindow* dialog_ = nullptr;
};

}  // namespace CoinShell::Backends::Desktop::Gtk
