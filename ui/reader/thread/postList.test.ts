import { describe, expect, it } from 'vitest';
import type { FilterRule } from '../../data/filters';
import type { Post } from '../../data/api';
import { buildReplyMaps } from '../../data/thread';
import {
  collapsedSet,
  computeVisibility,
  displayedPostsOf,
  opRemovalNotice,
  quickFilterCounts,
  prepareSearchTexts,
  searchTextIndex,
  shownCounts,
  shouldCollapse,
  type CollapseContext,
  type VisibilityInput,
} from './postList';

const OP = 100;
const post = (no: number, extra: Partial<Post> = {}): Post => ({ no, resto: no === OP ? 0 : OP, com: `comment ${no}`, ...extra });
const rule = (id: string, action: 'hide' | 'highlight', pattern: string): FilterRule =>
  ({ id, type: 'keyword', pattern, action, enabled: true }) as FilterRule;

function visibility(posts: Post[], over: Partial<VisibilityInput> = {}) {
  return computeVisibility({
    posts,
    filters: [],
    hiddenNos: new Set(),
    blockedIds: new Set(),
    hideRead: false,
    marker: null,
    searchText: '',
    searchIndex: searchTextIndex(posts),
    ...over,
  });
}
const nos = (ps: readonly Post[]) => ps.map((p) => p.no);

describe('the visibility pass', () => {
  const thread = [
    post(OP, { com: 'opening' }),
    post(101, { id: 'abc' }),
    post(112, { com: 'nothing here' }),
    post(103, { com: 'spam and more', sub: 'Hello&amp;bye' }),
    post(104, { com: 'with space' }),
  ];

  it.each<[string, Partial<VisibilityInput>, number[]]>([
    ['keeps everything by default', {}, [100, 101, 112, 103, 104]],
    ['drops a hidden opening post; a hidden reply keeps its place', { hiddenNos: new Set([OP, 104]) }, [101, 112, 103, 104]],
    ['drops blocked poster IDs', { blockedIds: new Set(['abc']) }, [100, 112, 103, 104]],
    ['drops posts a hide rule matches', { filters: [rule('h', 'hide', 'spam')] }, [100, 101, 112, 104]],
    ['hides read replies but never the opening post', { hideRead: true, marker: 104 }, [100, 112]],
    ['hide-read without a marker hides nothing', { hideRead: true, marker: null }, [100, 101, 112, 103, 104]],
    ['searches the number whatever the text', { searchText: '12' }, [112]],
    ['searches the decoded subject, lower-cased', { searchText: 'HELLO&B' }, [103]],
    ['a space is searched untrimmed', { searchText: ' ' }, [101, 112, 103, 104]],
  ])('%s', (_, over, expected) => {
    expect(nos(visibility(thread, over).visiblePosts)).toEqual(expected);
  });

  // A hidden reply stays listed as a one-line placeholder (not counted as shown) unless something else takes it out.
  it.each<[string, Partial<VisibilityInput>, number[], number[]]>([
    ['a hidden reply', { hiddenNos: new Set([112]) }, [112], [100, 101, 103, 104]],
    ['a hidden opening post leaves no placeholder', { hiddenNos: new Set([OP]) }, [], [101, 112, 103, 104]],
    ['a hidden reply of a blocked poster', { hiddenNos: new Set([101]), blockedIds: new Set(['abc']) }, [], [100, 112, 103, 104]],
    ['a hidden reply a hide rule matches', { hiddenNos: new Set([103]), filters: [rule('h', 'hide', 'spam')] }, [], [100, 101, 112, 104]],
    ['a hidden reply already read, with hide-read on', { hiddenNos: new Set([112]), hideRead: true, marker: 112 }, [], [100, 101, 103, 104]],
    ['a hidden reply while searching (its text is not searched)', { hiddenNos: new Set([104]), searchText: 'space' }, [], [100, 101, 112, 103]],
  ])('placeholders: %s', (_, over, placeholders, shown) => {
    const v = visibility(thread, over);
    expect([...v.placeholderNos]).toEqual(placeholders);
    expect(nos(v.shownPosts)).toEqual(shown);
    for (const no of placeholders) expect(nos(v.visiblePosts)).toContain(no);
  });

  it('records highlights before a hide rule or the search drops the post, and counts hidden reads before the search', () => {
    const v = visibility(thread, {
      filters: [rule('hl', 'highlight', 'spam'), rule('h', 'hide', 'spam'), rule('hl2', 'highlight', 'nothing')],
      hideRead: true,
      marker: 101,
      searchText: 'zzz',
    });
    expect(v.visiblePosts).toEqual([]);
    expect([...v.highlightedPostNos]).toEqual([112, 103]);
    expect(v.highlightReasonMap.get(103)?.map((r) => r.id)).toEqual(['hl']);
    expect(v.hiddenReadCount).toBe(1);
  });
});

describe('a removed opening post', () => {
  const thread = [post(OP, { id: 'op1', com: 'opening' }), post(101, { id: 'op1' }), post(102, { id: 'x', tim: 2, ext: '.png' })];
  const hasFile = (p: { no: number }) => p.no === OP || p.no === 102;

  it.each<[string, Partial<VisibilityInput>, string]>([
    ['hidden', { hiddenNos: new Set([OP]) }, 'The opening post is hidden: you hid it.'],
    ['blocked', { blockedIds: new Set(['op1']) }, 'The opening post is hidden: its poster is blocked.'],
    ['filtered', { filters: [rule('h', 'hide', 'opening')] }, 'The opening post is hidden by a filter rule.'],
  ])('is named with its reason (%s); counts follow the posts shown; asking to show it brings it back alone', (reason, over, notice) => {
    const v = visibility(thread, over);
    expect(v.removedOp).toBe(reason);
    expect(opRemovalNotice(v.removedOp!)).toBe(notice);
    const counts = shownCounts(thread, v.shownPosts, hasFile);
    expect([counts.posts, counts.files, counts.removed]).toEqual(reason === 'blocked' ? [1, 1, 2] : [2, 1, 1]);
    expect(counts.perPosterId.get('op1') ?? 0).toBe(reason === 'blocked' ? 0 : 1);

    const shown = visibility(thread, { ...over, opShown: true });
    expect(shown.removedOp).toBeNull();
    expect(nos(shown.visiblePosts)).toEqual(reason === 'blocked' ? [OP, 102] : [OP, 101, 102]);
  });

  it('is not named when only the view narrows it away (search), and hide-read never takes it', () => {
    expect(visibility(thread, { searchText: 'zzz' }).removedOp).toBeNull();
    expect(visibility(thread, { searchText: 'zzz' }).shownPosts).toHaveLength(3);
  });
});

describe('quick filters', () => {
  const thread = [
    post(OP, { tim: 1, ext: '.jpg' }),
    post(101, { com: '>>100' }),
    post(102, { tim: 2, ext: '.png', filedeleted: 1 }),
    post(103, { tim: 3 }),
  ];
  const { replyMap } = buildReplyMaps(thread);

  it('counts over the visible posts whichever chip is chosen', () => {
    expect(quickFilterCounts(thread, replyMap)).toEqual({ all: 4, opOnly: 1, mediaOnly: 2, unanswered: 3 });
  });

  it.each([
    ['all', false, [100, 101, 102, 103]],
    ['opOnly', false, [100]],
    ['mediaOnly', false, [100, 103]],
    ['unanswered', true, [103, 102, 101]],
  ] as const)('%s (reversed %s)', (filter, reversed, expected) => {
    expect(nos(displayedPostsOf(thread, filter, reversed, replyMap))).toEqual(expected);
  });
});

describe('collapsing', () => {
  const base = (): CollapseContext => ({
    autoCollapse: true,
    expanded: new Set(),
    highlightedPostNos: new Set(),
    flashingPostNo: null,
    firstUnreadNo: null,
    replyMap: new Map(),
    quoteMap: new Map(),
    opNo: OP,
  });
  const short = (extra: Partial<Post> = {}) => post(499, { com: 'ok', ...extra });
  const words = (n: number) => Array.from({ length: n }, () => 'w').join(' ');

  it.each<[string, Post, Partial<CollapseContext>, boolean]>([
    ['a short plain reply collapses', short(), {}, true],
    ['not while auto-collapse is off', short(), { autoCollapse: false }, false],
    ['never the opening post', post(OP, { com: 'ok' }), {}, false],
    ['not an expanded post', short(), { expanded: new Set([499]) }, false],
    ['not a highlighted post', short(), { highlightedPostNos: new Set([499]) }, false],
    ['not the flashing post', short(), { flashingPostNo: 499 }, false],
    ['a read post before the first unread one', short(), { firstUnreadNo: 501 }, true],
    ['not the first unread post', short({ no: 501 }), { firstUnreadNo: 501 }, false],
    ['not a later unread post', short({ no: 505 }), { firstUnreadNo: 501 }, false],
    ['not a post someone replied to', short(), { replyMap: new Map([[499, [600]]]) }, false],
    ['an empty reply list does not count', short(), { replyMap: new Map([[499, []]]) }, true],
    ['not a post quoting the opening post', short(), { quoteMap: new Map([[499, [OP]]]) }, false],
    ['not a post with a file', short({ tim: 5 }), {}, false],
    ['not a post whose file was deleted (it keeps its tim)', short({ tim: 5, filedeleted: 1 }), {}, false],
    ['not a post with a poster ID', short({ id: 'x' }), {}, false],
    ['not a post with a trip', short({ trip: '!t' }), {}, false],
    ['not a post with a country', short({ country: 'DE' }), {}, false],
    ['not a post with a board flag', short({ board_flag: 'X' }), {}, false],
    ['not a post with a subject', short({ sub: 's' }), {}, false],
    ['69 characters collapse', short({ com: 'a'.repeat(69) }), {}, true],
    ['70 characters do not', short({ com: 'a'.repeat(70) }), {}, false],
    ['15 words collapse', short({ com: words(15) }), {}, true],
    ['16 words do not', short({ com: words(16) }), {}, false],
    ['an empty comment collapses', short({ com: '' }), {}, true],
    ['markup does not count as text', short({ com: `<span class="quote">&gt;${'a'.repeat(60)}</span>` }), {}, true],
  ])('%s', (_, p, over, expected) => {
    expect(shouldCollapse(p, { ...base(), ...over })).toBe(expected);
  });

  it('the collapsed set is empty while auto-collapse is off', () => {
    const listed = [post(OP), short(), short({ no: 498 })];
    expect([...collapsedSet(listed, base())]).toEqual([499, 498]);
    expect(collapsedSet(listed, { ...base(), autoCollapse: false }).size).toBe(0);
  });
});

describe('search texts made ahead', () => {
  it('makes them in slices that stop when the time is up and go on from there, finding what a search finds', () => {
    const posts = [post(OP), post(101, { com: 'Alpha <b>beta</b>' }), post(102, { sub: 'Gamma&amp;' }), post(103)];
    let allowed = 1;
    const budget = () => --allowed > 0;
    expect(prepareSearchTexts(posts, 0, budget)).toBe(1);
    allowed = 2;
    expect(prepareSearchTexts(posts, 1, budget)).toBe(3);
    allowed = 10;
    expect(prepareSearchTexts(posts, 3, budget)).toBe(4);
    expect(prepareSearchTexts(posts, 4, budget)).toBe(4);
    const index = searchTextIndex(posts);
    expect(index.get(posts[1])).toBe('alpha beta\n\n101');
    expect(nos(visibility(posts, { searchText: 'gamma&', searchIndex: index }).visiblePosts)).toEqual([102]);
  });
});
