#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/desktop/TestStoreItem.h"
#include "backends/desktop/TestStoreRecords.h"
#include "engine/store/StoreService.h"

namespace Engine::Desktop {

// A scripted answer to a purchase, for runs without anyone at the screen.
struct StoreAnswer {
    enum class Kind { Approve, Fail, Defer };
    Kind kind = Kind::Approve;
    PurchaseFailureReason reason = PurchaseFailureReason::UserCancelled;

    // "approve", "cancel", "defer" or the name of a failure reason; none for any other text.
    static std::optional<StoreAnswer> Parse(const std::string& text);
    // Answers separated by commas ("approve,PaymentDeclined,approve"); none when the text is empty
    // or any of its answers is not one.
    static std::optional<std::vector<StoreAnswer>> ParseSequence(const std::string& text);
};

// The store of the desktop: no payments, the catalogue from the configuration, and transactions
// kept in SQLite in the data folder, open until confirmed and delivered again at every
// initialisation. Identifiers that the app asks for and the configuration does not list are sold
// too, with generated texts, so that any page can be tried. How a purchase is answered follows the
// test-store mode (at once, a Buy/Cancel dialog, or a dialog offering every failure reason) unless
// scripted answers are given: then the n-th purchase the store starts takes the n-th answer, and the
// last answer stays for every purchase after it.
class DesktopTestStore : public StoreService {
public:
    DesktopTestStore(std::filesystem::path dataFolder, std::vector<TestStoreItem> catalogue,
                     std::vector<StoreAnswer> answers = {});
    ~DesktopTestStore() override;

    // The window the dialogs belong to.
    void SetParentWindow(GtkWindow* window) { parent_ = window; }

    // The dialog that waits for the user's answer, or none.
    GtkWindow* OpenDialog() const { return dialog_; }

    // The catalogue entry for an identifier the app asks for.
    StoreProduct EntryFor(const ProductDefinition& definition) const;

protected:
    void InitializeImpl(const InitializeRequest& request) override;
    void PurchaseImpl(const StoreProduct& product) override;
    void ConfirmImpl(const StoreProduct& delivery) override;

private:
    struct Dialog;
    void Later(std::function<void()> work);
    void Answer(const StoreProduct& product, const StoreAnswer& answer);
    void Deliver(const StoreProduct& product);
    void AskUser(const StoreProduct& product, bool offerFailures);
    TestStoreRecords* Records();

    std::filesystem::path dataFolder_;
    std::vector<TestStoreItem> items_;
    std::vector<StoreAnswer> answers_;
    std::size_t answered_ = 0;
    TestStoreMode mode_ = TestStoreMode::Default;
    std::unique_ptr<TestStoreRecords> records_;
    std::optional<std::string> recordsError_;
    GtkWindow* parent_ = nullptr;
    GtkWindow* dialog_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Engine::Desktop
