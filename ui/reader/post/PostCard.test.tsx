import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { apiConfig } from '../../data/api';
import { useBookmarksStore } from '../../data/library';
import type { Post } from '../../data/api';
import { defaultSettings } from '../../core/settings/appSettings';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { fakePlatform } from '../../test/fakePlatform';
import { useMediaViewerStore, type MediaItem } from '../../data/thread';
import { resetTranslationService } from '../translation/translationService';
import { PostCard } from './PostCard';

const base: Post = { no: 1234555, resto: 100, time: Math.floor(Date.now() / 1000) - 300, name: 'Anonymous', com: 'hello <b>there</b>' };
const file = { tim: 1700000000000, ext: '.png', filename: 'cat', w: 640, h: 480, fsize: 2048, md5: 'x==' };
const answer = (text: string, lang = 'ru') => new Response(JSON.stringify([[[text, 'o']], null, lang]), { status: 200 });

beforeEach(() => {
  fakePlatform.reset();
  resetTranslationService();
  useSettingsStore.setState({ ...defaultSettings, translationTargetLanguage: 'en' } as never);
  useBookmarksStore.setState({ bookmarks: [], bookmarkIds: new Set() });
  useMediaViewerStore.setState({ isOpen: false, items: [], currentIndex: 0, openOrigin: null });
});
afterEach(() => vi.restoreAllMocks());

const header = (container: HTMLElement) => container.querySelector('header')!;

describe('PostCard header', () => {
  it.each<[string, Post, boolean, string[]]>([
    ['a plain reply', base, false, ['Anonymous', '5m ago', 'No.1234555', 'Translate']],
    [
      'an opening post with everything',
      { ...base, no: 100, resto: 0, sub: 'A &amp; B', trip: '!trip', id: 'abcdef12', country: 'us', capcode: 'mod', sticky: 1, closed: 1, archived: 1, replies: 1, images: 2 },
      true,
      ['A & B', 'OP', 'Anonymous', '!trip', 'ID:abcdef12', 'mod', '5m ago', 'No.100', 'Sticky', 'Closed', 'Archived', 'Translate'],
    ],
    ['a reply without time, name or comment', { no: 7, now: '01/02/24(Tue)10:00', resto: 1 }, false, ['Anonymous', '01/02/24(Tue)10:00', 'No.7']],
    ['a subject on a reply is not shown', { ...base, sub: 'hidden subject' }, false, ['Anonymous', '5m ago', 'No.1234555', 'Translate']],
  ])('%s', (_name, post, isOp, parts) => {
    const { container } = render(<PostCard post={post} boardId="g" isOp={isOp} />);
    const texts = [...header(container).children].map((el) => el.textContent || el.getAttribute('aria-label') || '').filter(Boolean);
    expect(texts).toEqual(parts);
    expect(container.querySelector('article')!.id).toBe(`p${post.no}`);
  });

  it('counts an opening post’s replies and images', () => {
    render(<PostCard post={{ ...base, resto: 0, replies: 1, images: 0 }} boardId="g" isOp />);
    expect(screen.getByText('1 reply')).toBeTruthy();
    expect(screen.getByText('0 images')).toBeTruthy();
  });

  it.each([
    [1234555, true, 'var(--accent)', true],
    [2000000, true, 'rgb(255, 69, 58)', true],
    [11, true, 'var(--accent)', false],
    [10, true, '', false],
    [1234555, false, '', false],
  ])('number %i with GET highlighting %s: colour %s, bold %s', (no, highlightGets, color, bold) => {
    useSettingsStore.setState({ highlightGets } as never);
    const { container } = render(<PostCard post={{ ...base, no }} boardId="g" />);
    const number = container.querySelector<HTMLElement>('[data-post-number]')!;
    expect(number.style.color).toBe(color);
    expect(number.className.includes('font-bold')).toBe(bold);
  });

  it('colours the ID chip only through validated style values, and hands a click to the caller alone', () => {
    const onIdClick = vi.fn();
    const row = vi.fn();
    const { container, rerender } = render(
      <div onClick={row}>
        <PostCard post={{ ...base, id: '1a2b3cZZ' }} boardId="g" onIdClick={onIdClick} highlightedId="1a2b3cZZ" />
      </div>,
    );
    const chip = container.querySelector<HTMLElement>('[data-poster-id]')!;
    expect(chip.style.color).toBe('rgb(26, 43, 60)');
    expect(chip.style.backgroundColor).toBe('rgba(26, 43, 60, 0.133)');
    expect(container.querySelector('article')!.className).toContain('ring-2');
    fireEvent.click(chip);
    expect(onIdClick).toHaveBeenCalledWith('1a2b3cZZ');
    expect(row).not.toHaveBeenCalled();
    rerender(<PostCard post={{ ...base, id: 'x;color:red' }} boardId="g" />);
    expect(container.querySelector('[data-poster-id]')!.getAttribute('style')).toBeNull();
  });

  it('shows the jump button only with a first backlink and a callback', () => {
    const onBacklinkJump = vi.fn();
    const { rerender } = render(<PostCard post={base} boardId="g" replyCount={3} onBacklinkJump={onBacklinkJump} />);
    expect(screen.queryByTitle(/Jump to first reply/)).toBeNull();
    rerender(<PostCard post={base} boardId="g" replyCount={3} firstBacklinkPostNo={9} onBacklinkJump={onBacklinkJump} />);
    fireEvent.click(screen.getByTitle('Jump to first reply (No.9)'));
    expect(onBacklinkJump).toHaveBeenCalledWith(9);
  });

  // The replies show their count once, in words; the jump to the first of them is a control of its own.
  it.each<[string, { tree: boolean; first?: number }, { count: string; tree: string | null; jump: string | null }]>([
    ['a thread post with its reply tree', { tree: true, first: 9 }, { count: '3 replies', tree: 'Show 3 replies', jump: 'Jump to first reply (No.9)' }],
    ['a card without the tree (inside a reply tree)', { tree: false, first: 9 }, { count: '3 replies', tree: null, jump: 'Jump to first reply (No.9)' }],
    ['a card with the tree and no first backlink', { tree: true }, { count: '3 replies', tree: 'Show 3 replies', jump: null }],
  ])('the reply controls of %s', (_name, { tree, first }, want) => {
    const treeProps = tree ? { replyMap: new Map([[base.no, [9, 10, 11]]]), posts: [base] } : {};
    const { container } = render(<PostCard post={base} boardId="g" replyCount={3} firstBacklinkPostNo={first} onBacklinkJump={() => {}} {...treeProps} />);
    const toggle = container.querySelector<HTMLElement>('[data-reply-tree]');
    const jump = container.querySelector<HTMLElement>('[data-reply-jump]');
    expect(toggle?.getAttribute('aria-label') ?? null).toBe(want.tree);
    expect(jump?.getAttribute('aria-label') ?? null).toBe(want.jump);
    expect(header(container).textContent!.split(want.count).length - 1).toBe(1);
    // The jump shows no second count, and the two never share a look.
    if (jump) expect(jump.textContent).toBe('');
    if (toggle && jump) expect(toggle.className).not.toBe(jump.className);
  });

  it('the reply-tree toggle says what its next click does', () => {
    const { container } = render(<PostCard post={base} boardId="g" replyCount={1} replyMap={new Map([[base.no, [9]]])} posts={[base, { ...base, no: 9 }]} />);
    const toggle = () => container.querySelector<HTMLElement>('[data-reply-tree]')!;
    expect([toggle().getAttribute('aria-label'), toggle().getAttribute('aria-expanded')]).toEqual(['Show 1 reply', 'false']);
    fireEvent.click(toggle());
    expect([toggle().getAttribute('aria-label'), toggle().title, toggle().getAttribute('aria-expanded')]).toEqual(['Hide 1 reply', 'Hide 1 reply', 'true']);
  });

  it('the bookmark button stands after the other items: pushed to the right end only behind the translate button', () => {
    const { container, rerender } = render(<PostCard post={{ ...base, com: undefined }} boardId="g" />);
    const spacers = () => [...header(container).children].filter((el) => el.classList.contains('ml-auto')).map((el) => el.getAttribute('title'));
    expect(spacers()).toEqual([]);
    rerender(<PostCard post={base} boardId="g" />);
    expect(spacers()).toEqual(['Translate this post']);
  });

  it('toggles the bookmark at once, and follows the store', () => {
    render(<PostCard post={{ ...base, ...file, filedeleted: 1 }} boardId="g" />);
    fireEvent.click(screen.getByTitle('Bookmark'));
    expect(screen.getByTitle('Remove bookmark').getAttribute('aria-pressed')).toBe('true');
    expect(useBookmarksStore.getState().bookmarks[0]).toMatchObject({ id: 'g/1234555', threadNo: 100, postSnippet: 'hello there' });
    act(() => useBookmarksStore.getState().removeBookmark(1234555, 'g'));
    expect(screen.getByTitle('Bookmark')).toBeTruthy();
  });
});

describe('PostCard body', () => {
  it('shows no media for a deleted file', () => {
    const { container } = render(<PostCard post={{ ...base, ...file, filedeleted: 1 }} boardId="g" />);
    expect(container.querySelector('img')).toBeNull();
    expect(screen.queryByTitle('Open media')).toBeNull();
  });

  it('captions the thumbnail and puts it right when asked', () => {
    useSettingsStore.setState({ thumbnailOnRight: true } as never);
    const { container } = render(<PostCard post={{ ...base, ...file }} boardId="g" />);
    expect(screen.getByText('cat.png (2.0 KB, 640x480)')).toBeTruthy();
    expect(container.querySelector('.flex-row-reverse')).not.toBeNull();
  });

  it('opens the viewer on the post’s own item from text-only mode, even without a position', () => {
    useSettingsStore.setState({ textOnlyMode: true } as never);
    const items: MediaItem[] = [1, 1234555, 3].map((no) => ({ url: `u${no}`, thumbnailUrl: 't', type: 'image', post: { no }, boardId: 'g' }));
    const { container } = render(<PostCard post={{ ...base, ...file }} boardId="g" allMedia={items} />);
    expect(container.querySelector('img')).toBeNull();
    fireEvent.click(screen.getByTitle('Open media'));
    expect(useMediaViewerStore.getState()).toMatchObject({ isOpen: true, currentIndex: 1, openOrigin: null });
  });

  it('opens a one-item list from text-only mode without a media list', () => {
    useSettingsStore.setState({ textOnlyMode: true } as never);
    render(<PostCard post={{ ...base, ...file }} boardId="g" />);
    fireEvent.click(screen.getByTitle('Open media'));
    expect(useMediaViewerStore.getState().items.map((i) => i.url)).toEqual([apiConfig.fullMediaUrl('g', file.tim, '.png')]);
  });

  it('shows three reason chips and "+2"', () => {
    const rules = [1, 2, 3, 4, 5].map((i) => ({ id: `r${i}`, enabled: true, type: 'keyword' as const, action: 'highlight' as const, pattern: `word${i}` }));
    render(<PostCard post={base} boardId="g" filterReasons={rules} />);
    expect(screen.getAllByTitle(/^Highlight match:/).map((c) => c.textContent)).toEqual(['Keyword: word1', 'Keyword: word2', 'Keyword: word3']);
    expect(screen.getByText('+2')).toBeTruthy();
  });
});

describe('PostCard translation', () => {
  it('shows why a one-character comment cannot be translated, and never translates it by itself', async () => {
    useSettingsStore.setState({ autoTranslatePosts: true } as never);
    render(<PostCard post={{ ...base, com: 'д' }} boardId="g" />);
    await act(async () => undefined);
    expect(fakePlatform.requests).toHaveLength(0);
    fireEvent.click(screen.getByRole('button', { name: /Translate/ }));
    expect(await screen.findByText('Text is too short to translate.')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Translate' })).toBeTruthy();
  });

  it('translates on the button, switches between original and translation, and shows a failure', async () => {
    fakePlatform.httpHandler = () => answer('cat sleeps');
    render(<PostCard post={{ ...base, com: 'кот спит' }} boardId="g" />);
    fireEvent.click(screen.getByRole('button', { name: 'Translate' }));
    expect(await screen.findByText('cat sleeps')).toBeTruthy();
    expect(screen.getByText(/Translated from/)).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Original' }));
    expect(screen.getByText('кот спит')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: 'Translation' }));
    expect(screen.getByText('cat sleeps')).toBeTruthy();
    expect(fakePlatform.requests).toHaveLength(1);

    fakePlatform.httpHandler = () => new Response('{}', { status: 503 });
    render(<PostCard post={{ ...base, no: 2, com: 'пёс лает' }} boardId="g" />);
    fireEvent.click(screen.getAllByRole('button', { name: 'Translate' })[0]);
    expect(await screen.findByText('Translation request failed (503).')).toBeTruthy();
    expect(screen.getByText('пёс лает')).toBeTruthy();
  });

  it('translates by itself while automatic translation is on, and again after the target changes', async () => {
    fakePlatform.httpHandler = (r) => answer(`to ${new URL(r.url).searchParams.get('tl')}`);
    useSettingsStore.setState({ autoTranslatePosts: true } as never);
    render(<PostCard post={{ ...base, com: 'кот спит' }} boardId="g" />);
    expect(await screen.findByText('to en')).toBeTruthy();
    expect(new URL(fakePlatform.requests[0].url).searchParams.get('sl')).toBe('ru');
    await act(async () => useSettingsStore.setState({ translationTargetLanguage: 'de' } as never));
    await waitFor(() => expect(fakePlatform.requests.map((r) => new URL(r.url).searchParams.get('tl'))).toEqual(['en', 'de']));
    expect(await screen.findByText('to de')).toBeTruthy();
    await waitFor(() => expect(fakePlatform.requests).toHaveLength(2));
  });

  it('ends every request it makes: a button retry outlives automatic translation being switched off, and a target change drops it', async () => {
    let release: (r: Response) => void = () => {};
    fakePlatform.httpHandler = () => new Response('{}', { status: 503 });
    useSettingsStore.setState({ autoTranslatePosts: true } as never);
    render(<PostCard post={{ ...base, com: 'кот спит' }} boardId="g" />);
    expect(await screen.findByText('Translation request failed (503).')).toBeTruthy();

    fakePlatform.httpHandler = () => new Promise<Response>((resolve) => (release = resolve));
    fireEvent.click(screen.getByRole('button', { name: 'Translate' }));
    expect(screen.getByRole('button', { name: 'Translating...' })).toBeTruthy();
    await act(async () => useSettingsStore.setState({ autoTranslatePosts: false } as never));
    await act(async () => release(answer('cat sleeps')));
    expect(await screen.findByText('cat sleeps')).toBeTruthy();
    expect(screen.getByRole('button', { name: 'Original' })).toBeTruthy();

    render(<PostCard post={{ ...base, no: 2, com: 'пёс лает' }} boardId="g" />);
    const second = () => document.getElementById('p2')!;
    fireEvent.click(second().querySelector('button[title="Translate this post"]')!);
    expect(second().textContent).toContain('Translating...');
    await act(async () => useSettingsStore.setState({ translationTargetLanguage: 'de' } as never));
    await act(async () => release(answer('dog barks')));
    expect(second().textContent).not.toContain('dog barks');
    expect(second().textContent).not.toContain('Translating...');
  });

  it('does not translate English by itself', async () => {
    useSettingsStore.setState({ autoTranslatePosts: true } as never);
    render(<PostCard post={base} boardId="g" />);
    await act(async () => undefined);
    expect(fakePlatform.requests).toHaveLength(0);
  });
});
