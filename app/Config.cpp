/*
 * Reads the JSON configuration into a ShellConfig and refuses what it does not know. LoadConfig
 * reads the bytes within a limit and hands them to ParseConfig, which walks the tree with Members
 * objects: a reader call names a key, checks its type and stores the value, and Finish then
 * refuses the keys that no call named. ConfigKeys runs the same walk on an empty object with
 * listedKeys set, so the list of keys comes from the reader calls themselves and needs no table of
 * its own.
 */
#include "Config.h"

#include <boost/json.hpp>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "engine/PageTrust.h"
#include "engine/UriScheme.h"

namespace CoinShell::App {

namespace {

// While ConfigKeys runs, every key that a reader asks for, present or not, is written down here.
thread_local std::vector<std::string>* listedKeys = nullptr;

// Walks one JSON object, reading the members it knows and refusing the others.
class Members {
public:
    // The walker keeps a pointer into value and a reference to file, so both must outlive it. path
    // is the dotted way to this object, empty at the top level.
    Members(const boost::json::value& value, std::string path, const std::string& file)
        : path_(std::move(path)), file_(file) {
        if (!value.is_object()) {
            Fail(path_.empty() ? "(top level)" : path_, "expected an object");
        }
        object_ = &value.as_object();
    }

    // An absent key leaves target as it is, which is how the defaults of ShellConfig survive; the
    // other readers do the same.
    void Text(const char* name, std::string& target) {
        On(name, [&](const boost::json::value& v, const std::string& key) {
            if (!v.is_string()) {
                Fail(key, "expected a text");
            }
            target = std::string(v.as_string());
        });
    }

    void OptionalText(const char* name, std::optional<std::string>& target) {
        std::string text;
        bool present = false;
        On(name, [&](const boost::json::value& v, const std::string& key) {
            if (!v.is_string()) {
                Fail(key, "expected a text");
            }
            text = std::string(v.as_string());
            present = true;
        });
        if (present) {
            target = text;
        }
    }

    template <typename Number>
    void Real(const char* name, Number& target) {
        On(name, [&](const boost::json::value& v, const std::string& key) {
            if (!v.is_number()) {
                Fail(key, "expected a number");
            }
            target = static_cast<Number>(v.to_number<double>());
        });
    }

    void Flag(const char* name, bool& target) {
        On(name, [&](const boost::json::value& v, const std::string& key) {
            if (!v.is_bool()) {
                Fail(key, "expected true or false");
            }
            target = v.as_bool();
        });
    }

    // An object that is present is finished here, so read need not call Finish itself.
    void Object(const char* name, const std::function<void(Members&)>& read) {
        On(name, [&](const boost::json::value& v, const std::string& key) {
            Members inner(v, key, file_);
            read(inner);
            inner.Finish();
        });
        // Listing: an absent object is walked empty, so that its members are listed too.
        if (listedKeys && !Has(name)) {
            const boost::json::value empty = boost::json::object();
            Members inner(empty, Key(name), file_);
            read(inner);
        }
    }

    void Array(const char* name,
               const std::function<void(const boost::json::value&, const std::string&)>& read) {
        On(name, [&](const boost::json::value& v, const std::string& key) {
            if (!v.is_array()) {
                Fail(key, "expected an array");
            }
            const auto& items = v.as_array();
            // Items are named by position, so a bad second link scheme is reported as
            // linkSchemes[1].
            for (size_t i = 0; i < items.size(); ++i) {
                read(items[i], key + "[" + std::to_string(i) + "]");
            }
        });
        // Listing: an empty object stands for an item, so that the members of object items are
        // listed; the item itself is then refused, which ends only its walk.
        if (listedKeys && !Has(name)) {
            const boost::json::value item = boost::json::object();
            try {
                read(item, Key(name) + "[]");
            } catch (const ConfigError&) {
            }
        }
    }

    // Asking does not mark the key as known; it still needs a reader call, or Finish refuses it.
    bool Has(const char* name) const { return object_->contains(name); }

    // Refuses the members that no reader asked for.
    void Finish() const {
        // Has to run after the last reader, as a key not yet asked for counts as unknown.
        for (const auto& member : *object_) {
            const std::string name(member.key());
            if (!known_.contains(name)) {
                Fail(Key(name), "unknown key");
            }
        }
    }

    [[noreturn]] void Fail(const std::string& key, const std::string& problem) const {
        throw ConfigError("configuration file " + file_ + ": key '" + key + "': " + problem);
    }

    const std::string& File() const { return file_; }

private:
    std::string Key(const std::string& name) const { return path_.empty() ? name : path_ + "." + name; }

    void On(const char* name,
            const std::function<void(const boost::json::value&, const std::string&)>& read) {
        known_[name] = true;
        // Written down before the look-up, so that walking an empty object still yields the keys,
        // in reading order.
        if (listedKeys) {
            listedKeys->push_back(Key(name));
        }
        if (const auto* value = object_->if_contains(name)) {
            read(*value, Key(name));
        }
    }

    const boost::json::object* object_ = nullptr;
    std::string path_;
    const std::string& file_;
    std::map<std::string, bool> known_;
};

void CheckKeyExtension(const Members& members, const std::optional<std::string>& extension) {
    if (!extension) {
        return;
    }
    // The length is counted in bytes. A byte above 0x7f fails on either kind of char: as a
    // negative number below 0x20, or as one above 0x7e.
    bool printable = extension->size() == 16;
    for (char c : *extension) {
        printable = printable && c >= 0x20 && c <= 0x7e;
    }
    if (!printable) {
        members.Fail("lightKeyExtension", "expected 16 printable ASCII characters");
    }
}

}  // namespace

ShellConfig ParseConfig(std::string_view text, const std::string& fileName) {
    using Engine::PageTrust;
    boost::system::error_code error;
    // This overload reports bad JSON through error instead of throwing, so that it can become a
    // ConfigError with the file name.
    boost::json::value root = boost::json::parse(boost::json::string_view(text.data(), text.size()), error);
    if (error) {
        throw ConfigError("configuration file " + fileName + ": not valid JSON: " + error.message());
    }
    ShellConfig config;
    Members top(root, "", fileName);
    top.Text("Url", config.url);
    top.Object("debugMargine", [&](Members& m) {
        m.Real("left", config.debugMargineLeft);
        m.Real("top", config.debugMargineTop);
        m.Real("right", config.debugMargineRight);
        m.Real("bottom", config.debugMargineBottom);
    });
    top.Object("productIds", [&](Members& m) {
        m.Text("PRODUCT_ID_GACHA", config.productIdGacha);
        m.Text("PRODUCT_ID_GACHA_10", config.productIdGacha10);
        m.Text("PRODUCT_ID_CAMPAIGN_GACHA10", config.productIdCampaignGacha10);
    });
    top.Text("SorvaniStoreUrl", config.sorvaniStoreUrl);
    top.Array("trustedOrigins", [&](const boost::json::value& item, const std::string& key) {
        auto origin = item.is_string() ? Engine::PageTrust::ParseOrigin(std::string_view(item.as_string()))
                                       : std::nullopt;
        if (!origin) {
            top.Fail(key, "expected an origin such as https://game.example or http://127.0.0.1:8000");
        }
        config.trustedOrigins.push_back(*origin);
    });
    // A configured list replaces the defaults instead of adding to them: ["https"] leaves only
    // https, and [] leaves no scheme at all.
    if (top.Has("linkSchemes")) {
        config.linkSchemes.clear();
    }
    top.Array("linkSchemes", [&](const boost::json::value& item, const std::string& key) {
        if (!item.is_string() || !Engine::IsSchemeName(item.as_string())) {
            top.Fail(key, "expected a scheme name such as https");
        }
        std::string scheme(item.as_string());
        for (char& c : scheme) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        config.linkSchemes.push_back(std::move(scheme));
    });
    top.Object("attribution", [&](Members& m) {
        m.Text("appToken", config.attributionAppToken);
        m.Text("sceneName", config.attributionSceneName);
        m.Text("trackerName", config.attributionTrackerName);
        m.Real("reportDelaySeconds", config.attributionDelaySeconds);
        // Tests the stored value, so the default passes through here too when the key is absent; 0
        // is accepted.
        if (config.attributionDelaySeconds < 0) {
            m.Fail("attribution.reportDelaySeconds", "expected a number of seconds not below 0");
        }
    });
    top.OptionalText("lightKeyExtension", config.lightKeyExtension);
    CheckKeyExtension(top, config.lightKeyExtension);
    top.Text("networkNotice", config.networkNotice);
    top.Real("loadTimeoutSeconds", config.loadTimeoutSeconds);
    if (config.loadTimeoutSeconds < 0) {
        top.Fail("loadTimeoutSeconds", "expected a number of seconds not below 0");
    }
    top.Flag("hidePageWhenUnfocused", config.hidePageWhenUnfocused);
    top.Object("store", [&](Members& m) {
        // m looks inside the store object, so a store without a catalogue keeps the default
        // products, while an empty catalogue removes them.
        if (m.Has("catalogue")) {
            config.catalogue.clear();
        }
        m.Array("catalogue", [&](const boost::json::value& item, const std::string& key) {
            Backends::Desktop::TestStoreItem entry;
            Members e(item, key, fileName);
            e.Text("id", entry.id);
            e.Text("title", entry.title);
            e.Text("description", entry.description);
            e.Real("priceAmount", entry.priceAmount);
            e.Text("formattedPrice", entry.formattedPrice);
            e.Text("currency", entry.currency);
            e.Flag("available", entry.available);
            e.Finish();
            // Comes after the members are read: during a listing the empty item fails here, when
            // its keys have been noted already, and Array catches the error.
            if (entry.id.empty()) {
                e.Fail(key + ".id", "expected a product identifier");
            }
            config.catalogue.push_back(std::move(entry));
        });
    });
    top.Finish();
    return config;
}

std::vector<std::string> ConfigKeys() {
    std::vector<std::string> keys;
    // The pointer refers to a local vector, so both ways out must reset it, the throwing one
    // included; otherwise a later ParseConfig on this thread would write to a dead object.
    listedKeys = &keys;
    try {
        // No key is present, so Object and Array take their listing branches throughout, which
        // gives names such as store.catalogue[].id.
        ParseConfig("{}", "(listing)");
    } catch (...) {
        listedKeys = nullptr;
        throw;
    }
    listedKeys = nullptr;
    return keys;
}

ShellConfig LoadConfig(const std::filesystem::path& file) {
    std::error_code kind;
    // Opening a directory as a stream can succeed on Linux and fail only when it is read, so it is
    // refused first; the error_code form leaves a missing file to the open below.
    if (std::filesystem::is_directory(file, kind)) {
        throw ConfigError("configuration file " + file.string() + ": cannot read: " + std::strerror(EISDIR));
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw ConfigError("configuration file " + file.string() + ": cannot read: " + std::strerror(errno));
    }
    // Read with a bound, as the file may be a device or a pipe that never ends.
    std::string text;
    std::vector<char> chunk(64 * 1024);
    // The loop stops once the text has passed the limit, so at most one chunk of 64 KiB is held
    // beyond it. A file of exactly 16 MiB is accepted, as the next read adds nothing; one byte
    // more is refused below.
    while (in && text.size() <= MAX_CONFIG_BYTES) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        text.append(chunk.data(), static_cast<std::size_t>(in.gcount()));
    }
    // Reaching the end sets only the end and fail bits, so bad means a real read error.
    if (in.bad()) {
        throw ConfigError("configuration file " + file.string() + ": cannot read: " + std::strerror(errno));
    }
    if (text.size() > MAX_CONFIG_BYTES) {
        throw ConfigError("configuration file " + file.string() + ": larger than the limit of " +
                          std::to_string(MAX_CONFIG_BYTES) + " bytes (16 MiB)");
    }
    return ParseConfig(text, file.string());
}

}  // namespace CoinShell::App
