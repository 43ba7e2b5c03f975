// Display-list blocks: recording draws nothing until replayed, the result
// codes before allocation and past the block, and deletion with the object.
#include "GLContextFixture.h"

#include <ql/GLDisplayList.h>

namespace {

using namespace gltest;
using QL::LGLDisplayList;

TEST(GLDisplayListCreate, CountZeroGivesNull)
{
    EXPECT_EQ(LGLDisplayList::Create(0), nullptr);
    EXPECT_EQ(LGLDisplayList::Create(-3), nullptr);
}

class GLDisplayListTest : public GLContextTest
{
protected:
    static void Quad(float x, float y, float w, float h)
    {
        glBegin(GL_QUADS);
        glVertex2f(x, y);
        glVertex2f(x, y + h);
        glVertex2f(x + w, y + h);
        glVertex2f(x + w, y);
        glEnd();
    }
};

TEST_F(GLDisplayListTest, RecordedCommandsDrawOnlyWhenCalled)
{
    auto list = LGLDisplayList::Create(2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Call(0, 1), E_FAIL) << "nothing allocated before Begin";
    EXPECT_EQ(list->End(), E_FAIL);

    ASSERT_EQ(list->Begin(0), S_OK);
    glColor4f(1, 0, 0, 1);
    Quad(2, 2, 10, 10);
    ASSERT_EQ(list->End(), S_OK);
    ASSERT_EQ(list->Begin(1), S_OK);
    glColor4f(0, 1, 0, 1);
    Quad(20, 2, 10, 10);
    ASSERT_EQ(list->End(), S_OK);
    EXPECT_EQ(Count(0xFFFF0000), 0) << "compile only: nothing drawn yet";

    EXPECT_EQ(list->Call(1, 1), S_OK);
    EXPECT_EQ(Px(25, 5), 0xFF00FF00u);
    EXPECT_EQ(Px(5, 5), 0u);
    EXPECT_EQ(list->Call(0, 2), S_OK);
    EXPECT_EQ(Px(5, 5), 0xFFFF0000u);
    EXPECT_EQ(Count(0xFFFF0000), 100);
}

TEST_F(GLDisplayListTest, CallsAndBeginsOutsideTheBlockAreRefused)
{
    auto list = LGLDisplayList::Create(1);
    ASSERT_EQ(list->Begin(0), S_OK);
    ASSERT_EQ(list->End(), S_OK);
    const struct
    {
        uint32_t start;
        uint32_t n;
        QLRESULT result;
    } calls[] = {{0, 1, S_OK}, {0, 2, E_INVALIDARG}, {1, 1, E_INVALIDARG}, {0xFFFFFFFFu, 2, E_INVALIDARG}, {0, 0, S_OK}};
    for (const auto& c : calls)
        EXPECT_EQ(list->Call(c.start, c.n), c.result) << c.start << "+" << c.n;
    EXPECT_EQ(list->Begin(1), E_INVALIDARG) << "a list past the block may be another block's";
    EXPECT_EQ(list->Begin(-1), E_INVALIDARG);
}

TEST_F(GLDisplayListTest, DestroyingTheBlockDeletesItsLists)
{
    auto list = LGLDisplayList::Create(3);
    ASSERT_EQ(list->Begin(2), S_OK);
    Quad(0, 0, 4, 4);
    ASSERT_EQ(list->End(), S_OK);
    const GLuint base = list->GetBase();
    ASSERT_NE(base, LGLDisplayList::NoBase);
    EXPECT_TRUE(glIsList(base + 2));
    list = nullptr;
    EXPECT_FALSE(glIsList(base + 2));
}

} // namespace
