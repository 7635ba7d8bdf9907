#pragma once
#include <optional>
#include <string>

#include "core/text_file.h"
#include "core/vigil.h"

// Watches one Gopher item: sends the selector, keeps the answer, compares lines.
class GopherVigil : public Vigil {
public:
    // Without a selector the request is empty and the selector one blank.
    GopherVigil(const VigilParams& params, const std::optional<std::string>& selector);
    ~GopherVigil() override;

    std::string url() const override;
    std::optional<std::string> placeholderValue(std::string_view word) const override;
    void write(FILE* file) const override;
    void check() override { runCheckFrame(); }

    void setSelector(const std::optional<std::string>& selector);
    std::string selector() const;
    std::string requestText() const;

protected:
    int fetchAndCompare() override;

private:
    std::string requestText_;
    std::string selector_;
};

// 0 when the copies hold the same lines, 1 when they differ (lines added or
// removed at the end too), -1 when either cannot be opened or read (failure then
// says which and why). Stored names may use '\\'.
int filesDiffer(const std::string& fileA, const std::string& fileB, CopyReadFailure* failure = nullptr);
