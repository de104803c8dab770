import { fireEvent, render, screen } from '@testing-library/react';
import type { ReactElement } from 'react';
import { MemoryRouter, Route, Routes } from 'react-router';
import { beforeEach, describe, expect, it } from 'vitest';
import type { CatalogThread, Post } from '../../data/api';
import { useSettingsStore } from '../../core/settings/settingsStore';
import { fakePlatform } from '../../test/fakePlatform';
import { GalleryThreadCard } from './GalleryThreadCard';
import { LargeThreadCard } from './LargeThreadCard';
import { ThreadCard } from './ThreadCard';

const thread = (op: Partial<Post>): CatalogThread => ({ op: { no: 77, ...op }, recentReplies: [], boardId: 'g' });
const withImage: Partial<Post> = { tim: 1700000000000, ext: '.jpg', tn_w: 250, tn_h: 125 };

function show(card: ReactElement) {
  return render(
    <MemoryRouter initialEntries={['/board/g']}>
      <Routes>
        <Route path="/board/g" element={card} />
        <Route path="/board/g/thread/77" element={<div data-testid="thread-page" />} />
      </Routes>
    </MemoryRouter>,
  );
}

const img = () => document.querySelector('img');

beforeEach(() => {
  fakePlatform.reset();
  useSettingsStore.setState({ textOnlyMode: false });
});

describe('catalog cards', () => {
  it.each([
    ['a spoiler on a work-safe board', { ...withImage, spoiler: 1 }, false, 'SPOILER'],
    ['an NSFW board asking for blur', withImage, true, 'NSFW'],
  ])('%s is veiled with %s; a click reveals that card only and opens nothing', (_n, op, blur, label) => {
    show(
      <>
        <ThreadCard thread={thread(op)} blurNsfw={blur} />
        <ThreadCard thread={thread({ ...op, no: 78 })} blurNsfw={blur} />
      </>,
    );
    const overlays = screen.getAllByTestId('reveal-overlay');
    expect(overlays[0].textContent).toContain(label);
    expect(overlays[0].textContent).toContain('Click to reveal');
    fireEvent.click(overlays[0]);
    expect(screen.queryByTestId('thread-page')).toBeNull();
    expect(screen.getAllByTestId('reveal-overlay')).toHaveLength(1);
  });

  it.each([
    ['text-only with a file', withImage, true, 'Media hidden'],
    ['no file', {}, false, 'No image'],
    ['a deleted file', { ...withImage, filedeleted: 1 }, false, 'No image'],
    ['a media id without extension', { tim: 1700000000000 }, false, 'No image'],
    ['text-only without media', {}, true, 'No image'],
  ])('%s shows "%s" and no Retry', (_n, op, textOnly, text) => {
    useSettingsStore.setState({ textOnlyMode: textOnly as boolean });
    show(<ThreadCard thread={thread(op)} />);
    expect(screen.getByTestId('no-image').textContent).toBe(text);
    expect(img()).toBeNull();
  });

  it('a thumbnail that fails offers Retry, which asks with dw_retry 1, then 2, without opening the thread', () => {
    show(<ThreadCard thread={thread(withImage)} />);
    expect(img()?.getAttribute('src')).toMatch(/\/g\/1700000000000s\.jpg$/);
    fireEvent.error(img()!);
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(screen.queryByTestId('thread-page')).toBeNull();
    expect(img()?.getAttribute('src')).toMatch(/s\.jpg\?dw_retry=1$/);
    fireEvent.error(img()!);
    fireEvent.click(screen.getByRole('button', { name: 'Retry' }));
    expect(img()?.getAttribute('src')).toMatch(/s\.jpg\?dw_retry=2$/);
  });

  it.each([
    ['.webm', 'WEBM', true],
    ['.MP4', 'MP4', true],
    ['.mov', 'MOV', true],
    ['.gif', 'GIF', false],
    ['.pdf', 'PDF', false],
  ])('a %s OP shows the badge %s', (ext, label, video) => {
    show(<ThreadCard thread={thread({ ...withImage, ext })} />);
    const badge = screen.getByTestId('media-badge');
    expect(badge.textContent).toBe(label);
    expect(!!badge.querySelector('[data-icon=play]')).toBe(video);
  });

  it('a .jpg OP has no badge; a blurred .gif has none until revealed', () => {
    show(
      <>
        <ThreadCard thread={thread(withImage)} />
        <ThreadCard thread={thread({ ...withImage, no: 78, ext: '.gif', spoiler: 1 })} />
      </>,
    );
    expect(screen.queryByTestId('media-badge')).toBeNull();
    fireEvent.click(screen.getByTestId('reveal-overlay'));
    expect(screen.getByTestId('media-badge').textContent).toBe('GIF');
  });

  it('subjects and names show decoded, as text, never as markup', () => {
    const op = { sub: '&lt;b&gt;Tea &amp; cake&#039;s&lt;/b&gt;', com: 'a &gt;b<br>c', name: '&lt;i&gt;Anon&lt;/i&gt;' };
    const { container } = show(
      <>
        <ThreadCard thread={thread(op)} />
        <LargeThreadCard thread={thread({ no: 78, name: op.name, com: op.com })} />
      </>,
    );
    expect(container.textContent).toContain("<b>Tea & cake's</b>");
    expect(container.textContent).toContain('<i>Anon</i>');
    expect(container.querySelector('b, i')).toBeNull();
  });

  it('the large card shows Anonymous without subject or name, and "1 reply" for one reply', () => {
    show(<LargeThreadCard thread={thread({ replies: 1, images: 0 })} />);
    expect(screen.getByText('Anonymous')).toBeTruthy();
    expect(screen.getByText(/^1 reply$/)).toBeTruthy();
    expect(screen.getByText(/0 images/)).toBeTruthy();
  });

  it.each([
    [{ tn_w: 200, tn_h: 100 }, '200 / 100'],
    [{ tn_w: 0, tn_h: 100 }, '4 / 3'],
    [{ tn_w: undefined, tn_h: 100 }, '4 / 3'],
  ])('a gallery card of thumbnail %o takes the shape %s', (size, ratio) => {
    const { container } = show(<GalleryThreadCard thread={thread({ ...withImage, ...size })} />);
    expect((container.querySelector('[style]') as HTMLElement).style.aspectRatio).toBe(ratio);
  });

  it('the grid card is one link to its thread holding its picture box and its text box, and no svg: every icon is a background of one box', () => {
    show(<ThreadCard thread={thread({ ...withImage, ext: '.webm', sub: 'Tea', com: 'cake', replies: 4, images: 2, sticky: 1, closed: 1, archived: 1 })} />);
    const card = screen.getByTestId('thread-card');
    expect(card.tagName).toBe('A');
    expect(card.getAttribute('href')).toBe('/board/g/thread/77');
    const [picture, text] = [...card.children];
    expect(card.children).toHaveLength(2);
    expect(picture.className).toContain('catalog-card-picture');
    expect(picture.querySelector('img')).toBeTruthy();
    expect(picture.contains(screen.getByTestId('media-badge'))).toBe(true);
    expect(text.className).toContain('catalog-card-text');
    expect(text.textContent).toBe('Teacake42');
    expect(card.querySelector('svg')).toBeNull();
    expect(screen.getByTestId('reply-count').className).toContain('card-icon-replies');
    expect(screen.getByTestId('image-count').className).toContain('card-icon-images');
    for (const [title, icon] of [['Sticky', 'card-icon-sticky'], ['Closed', 'card-icon-closed'], ['Archived', 'card-icon-archived']]) {
      const mark = screen.getByTitle(title);
      expect(mark.className).toContain(icon);
      expect(mark.childNodes).toHaveLength(0);
    }
  });

  // The old card was 14, 19, 26 and 15 elements.
  it.each([
    ['a plain picture with subject and excerpt', 9, withImage],
    ['a veiled picture', 13, { ...withImage, spoiler: 1 }],
    ['a video with every mark', 14, { ...withImage, ext: '.webm', sticky: 1, closed: 1, archived: 1 }],
    ['no file', 10, {}],
  ])('the grid card with %s is at most %i elements', (_n, most, op) => {
    show(<ThreadCard thread={thread({ sub: 'Tea', com: 'cake', ...op })} />);
    const card = screen.getByTestId('thread-card');
    expect(card.querySelectorAll('*').length + 1).toBeLessThanOrEqual(most);
  });

  it('marks: counts with 0 when absent, sticky, closed and archived on the grid card; R: on the gallery card', () => {
    show(
      <>
        <ThreadCard thread={thread({ sticky: 1, closed: 1, archived: 1 })} />
        <GalleryThreadCard thread={thread({ no: 78, replies: 5, sticky: 1 })} />
      </>,
    );
    expect(screen.getByTestId('reply-count').textContent).toBe('0');
    expect(screen.getAllByTitle('Sticky')).toHaveLength(2);
    expect(screen.getByTitle('Closed')).toBeTruthy();
    expect(screen.getByTitle('Archived')).toBeTruthy();
    expect(screen.getByText('R:5')).toBeTruthy();
  });

  it('the gallery card clips only its picture: the marks over it lie outside the rounded clip', () => {
    show(<GalleryThreadCard thread={thread({ ...withImage, ext: '.webm', replies: 3, sticky: 1 })} />);
    const card = screen.getByTestId('thread-card');
    const clip = card.querySelector('.overflow-hidden')!;
    expect(card.className).not.toContain('overflow-hidden');
    expect(clip.querySelector('img')).toBeTruthy();
    for (const mark of [screen.getByTestId('media-badge'), screen.getByText('R:3'), screen.getByTitle('Sticky')]) {
      expect(clip.contains(mark)).toBe(false);
      expect(mark.parentElement).toBe(card);
    }
  });

  it('a right click opens the card menu and never follows the link', async () => {
    const { useUiStore } = await import('../../core/uiStore');
    show(<ThreadCard thread={thread(withImage)} />);
    const card = screen.getByTestId('thread-card');
    const event = fireEvent.contextMenu(card);
    expect(event).toBe(false); // default prevented
    expect(screen.queryByTestId('thread-page')).toBeNull();
    expect(useUiStore.getState().contextMenu?.title).toBe('/g/ Thread No.77');
  });

  it('a highlighted card carries the outline', () => {
    show(<ThreadCard thread={thread({})} highlighted />);
    expect(screen.getByTestId('thread-card').className).toContain('outline-2');
  });
});
