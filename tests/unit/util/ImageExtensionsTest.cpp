/*
 * Checks that setting a sprite also enables the image and clearing it disables the image.
 */
#include "util/ImageExtensions.h"

#include <gtest/gtest.h>

#include "backends/sim/SimEngine.h"
#include "engine/Runtime.h"

using namespace CoinShell;

namespace {

using Sorvani::MiniGame::Coin::ImageExtensions;

TEST(ImageExtensions, SpriteDecidesWhetherTheImageShows) {
    Backends::Sim::SimEngine sim;
    Engine::Image& image = sim.runtime().CreateObject("image").AddComponent<Engine::Image>();
    const Platform::Sprite coin{"coin"};

    // Starts disabled, so that being enabled afterwards can only come from SetSprite.
    image.SetEnabled(false);
    ImageExtensions::SetSprite(&image, &coin);
    EXPECT_EQ(image.GetSprite(), &coin);
    EXPECT_TRUE(image.IsEnabled());

    ImageExtensions::SetSprite(&image, nullptr);
    EXPECT_EQ(image.GetSprite(), nullptr);
    EXPECT_FALSE(image.IsEnabled());

    // A null image is ignored.
    ImageExtensions::SetSprite(nullptr, &coin);
    sim.runtime().DestroyImmediate(image);
    ImageExtensions::SetSprite(&image, &coin);
    // The sprite was cleared before the image was destroyed, so null shows that the last call
    // changed nothing.
    EXPECT_EQ(image.GetSprite(), nullptr) << "a destroyed image is left alone";
}

}  // namespace
