import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { fakePlatform } from '../../test/fakePlatform';
import { aboutLinks } from '../../core/buildConfig';
import { persistKeys } from '../../core/persist/persistKeys';
import { choose, click, renderSettings, section, sectionTitles, settle, statusLine, warmUp } from './testing/renderSettings';

// Each test loads the page's modules afresh; a busy machine can take a while.
vi.setConfig({ testTimeout: 30_000 });
beforeAll(warmUp, 30_000);

afterEach(() => {
  vi.doUnmock('../../core/buildConfig');
  vi.restoreAllMocks();
});

const storedSettings = () => JSON.parse(fakePlatform.storeFile().saved.get(persistKeys.settings) as string).state;
const switchNamed = (name: string) => screen.getByRole('switch', { name });

const SECTIONS = ["What's New (v0.1.46)", 'Appearance', 'Layout', 'Content', 'Filters', 'Media', 'Data', 'Updater', 'Archive Rescue', 'Cross-device Sync', 'Backup & Restore', 'Keyboard Shortcuts', 'About'];

describe('settings page frame', () => {
  it('shows its sections in order; NSFW on adds Source between Content and Filters, off removes it', async () => {
    await renderSettings();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Settings');
    expect(sectionTitles()).toEqual(SECTIONS);
    await click(switchNamed('Show NSFW Content'));
    expect(sectionTitles()).toEqual([...SECTIONS.slice(0, 4), 'Source', ...SECTIONS.slice(4)]);
    await click(switchNamed('Show NSFW Content'));
    expect(sectionTitles()).toEqual(SECTIONS);
  });

  it("lists the release highlights, the shortcuts and the About card's texts", async () => {
    await renderSettings();
    expect(section("What's New (v0.1.46)").getAllByRole('listitem')).toHaveLength(5);
    const keys = [...document.querySelectorAll('[data-settings-section="Keyboard Shortcuts"] kbd')].map((k) => k.textContent);
    // Off a Mac the palette's key reads as the palette itself shows it.
    expect(keys).toEqual(['Ctrl+K', 'Ctrl+R', 'Ctrl+F', 'Esc', 'Left/Right', '+/-', '0', 'Space']);
    expect(section('Keyboard Shortcuts').getByText('Close viewer / Clear search')).toBeTruthy();
    expect(section('About').getByText('Driftwell Desktop')).toBeTruthy();
    expect(section('About').getByText('v0.1.46')).toBeTruthy();
    expect(section('About').getByRole('img', { name: 'Driftwell' }).getAttribute('src')).toBe('/app-icon.png');
  });
});

describe('switch rows write their setting at once', () => {
  it.each([
    ['True Black Mode', 'trueBlackMode', false],
    ['Tri-pane layout', 'useTriPaneLayout', true],
    ['Collapse sidebar', 'sidebarCollapsed', false],
    ['Thumbnail on Right', 'thumbnailOnRight', false],
    ['Restore Navigation', 'restoreNavigation', false],
    ['Blur NSFW Images', 'blurNsfw', true],
    ['Text-Only Mode (hide media)', 'textOnlyMode', false],
    ['Show Link Previews', 'showLinkPreviews', true],
    ['Auto-Translate Posts', 'autoTranslatePosts', false],
    ['Highlight Gets (dubs, trips, etc.)', 'highlightGets', false],
    ['Show Thread Lifetime', 'showThreadLifetime', false],
    ['Show Thread Minimap', 'showThreadMinimap', false],
    ['Show Thread Scroll Buttons', 'showThreadScrollButtons', false],
    ['Reduce Motion', 'reduceMotion', false],
    ['Autoplay Videos', 'autoplayVideos', false],
    ['Autoplay GIFs', 'autoplayGifs', true],
    ['Play Video with Audio', 'playVideoWithAudio', false],
    ['Auto-Save Dying Threads', 'autoSaveDyingThreads', false],
  ])('%s flips %s from %s', async (label, key, initial) => {
    const { settings } = await renderSettings();
    const control = switchNamed(label);
    expect(control.getAttribute('aria-checked')).toBe(String(initial));
    await click(control);
    await settle();
    expect(settings.getState()[key as 'blurNsfw']).toBe(!initial);
    expect(storedSettings()[key]).toBe(!initial);
    expect(control.getAttribute('aria-checked')).toBe(String(!initial));
  });
});

describe('selectors and sliders', () => {
  it.each([
    ['Theme', 'Light', 'theme', 'light'],
    ['Theme', 'System', 'theme', 'system'],
    ['Font Design', 'Rounded', 'fontDesign', 'rounded'],
    ['Default Board View', 'Large', 'defaultBoardViewMode', 'large'],
    ['Default Thread View', 'Gallery', 'defaultThreadViewMode', 'gallery'],
    ['Translation Language', 'Japanese', 'translationTargetLanguage', 'ja'],
  ])('%s "%s" stores %s = %s', async (selector, option, key, value) => {
    const { settings } = await renderSettings();
    await choose(selector, option);
    expect(settings.getState()[key as 'theme']).toBe(value);
  });

  it('"Grid" and "Posts" store the normal forms of the view modes', async () => {
    const { settings } = await renderSettings({ seed: { [persistKeys.settings]: { defaultsRevision: 2, defaultBoardViewMode: 'list', defaultThreadViewMode: 'compact' } } });
    await choose('Default Board View', 'Grid');
    await choose('Default Thread View', 'Posts');
    expect([settings.getState().defaultBoardViewMode, settings.getState().defaultThreadViewMode]).toEqual(['catalog', 'normal']);
  });

  it('label the sliders with one decimal and store every step; an outside value shows unchanged, the thumb at the end', async () => {
    const { settings } = await renderSettings({ seed: { [persistKeys.settings]: { defaultsRevision: 2, fontScale: 1.25, lineHeight: 4 } } });
    expect(screen.getByText('Font Scale (1.3x)')).toBeTruthy();
    expect(screen.getByText('Line Height (4.0)')).toBeTruthy();
    const line = screen.getByRole('slider', { name: 'Line height' }) as HTMLInputElement;
    expect(line.value).toBe('2');
    fireEvent.change(screen.getByRole('slider', { name: 'Font scale' }), { target: { value: '0.8' } });
    fireEvent.change(screen.getByRole('slider', { name: 'Font scale' }), { target: { value: '0.9' } });
    fireEvent.change(line, { target: { value: '1.1' } });
    expect([settings.getState().fontScale, settings.getState().lineHeight]).toEqual([0.9, 1.1]);
    expect(screen.getByText('Font Scale (0.9x)')).toBeTruthy();
    expect(screen.getByText('Line Height (1.1)')).toBeTruthy();
  });

  it('draws one swatch per accent colour, marks the chosen one, and marks none for an unknown key', async () => {
    const { settings } = await renderSettings({ seed: { [persistKeys.settings]: { defaultsRevision: 2, accentColor: 'chartreuse' } } });
    const swatches = section('Appearance').getAllByRole('button', { pressed: false });
    expect(swatches.filter((b) => b.style.backgroundColor)).toHaveLength(24);
    await click(screen.getByRole('button', { name: 'Navy' }));
    expect(settings.getState().accentColor).toBe('navy');
    expect(screen.getByRole('button', { name: 'Navy' }).getAttribute('aria-pressed')).toBe('true');
  });

  it('"Reset UI Layout" resets the layout keys, the minimap and scroll buttons included, and nothing else', async () => {
    const { settings } = await renderSettings();
    act(() => void settings.setState({ theme: 'light', showNsfw: true, useTriPaneLayout: false, sidebarCollapsed: true, catalogPaneWidth: 700, showThreadMinimap: true, showThreadScrollButtons: true, defaultBoardViewMode: 'list' }));
    await click(screen.getByRole('button', { name: 'Reset UI Layout' }));
    const s = settings.getState();
    expect([s.useTriPaneLayout, s.sidebarCollapsed, s.catalogPaneWidth, s.showThreadMinimap, s.showThreadScrollButtons, s.defaultBoardViewMode]).toEqual([true, false, 480, false, false, 'catalog']);
    expect([s.theme, s.showNsfw]).toEqual(['light', true]);
    expect(switchNamed('Show Thread Minimap').getAttribute('aria-checked')).toBe('false');
  });
});

describe('source section', () => {
  const boardRequests = () =>
    fakePlatform.requests
      .map((r) => new URL(r.url))
      .filter((u) => u.pathname.endsWith('/boards.json'))
      .map((u) => `${u.searchParams.get('source') ?? '4chan'}/${u.searchParams.get('mode')}`);

  it('lists the six sources with the read-only badges and reloads the chosen source once', async () => {
    const { settings } = await renderSettings({ seed: { [persistKeys.settings]: { defaultsRevision: 2, showNsfw: true } } });
    const cards = section('Source').getAllByRole('button');
    expect(cards.map((c) => c.textContent)).toEqual([
      '4chanThe original imageboard',
      '8kunRead OnlyUser-created boards',
      'LainchanRead OnlyCyberpunk-themed imageboard',
      'EndchanRead OnlyDecentralized, privacy-focused imageboard',
      'KohlchanRead OnlyGerman-origin imageboard',
      '2chan/FutabaRead OnlyOriginal Japanese Futaba imageboard',
    ]);
    expect(cards[0].getAttribute('aria-pressed')).toBe('true');
    await click(cards[0]);
    expect(boardRequests()).toEqual([]);
    await click(cards[2]);
    await settle();
    expect(settings.getState().selectedSource).toBe('lainchan');
    expect(boardRequests()).toEqual(['lainchan/minimal']);
    expect(screen.getByText('Non-default sources require NSFW mode and are read-only.')).toBeTruthy();

    await click(switchNamed('Show NSFW Content'));
    expect(settings.getState().selectedSource).toBe('4chan');
    expect(sectionTitles()).not.toContain('Source');
    expect(screen.queryByText('Read Only')).toBeNull();
  });
});

describe('about links', () => {
  it('open the four build-configured addresses; a refused open says so', async () => {
    await renderSettings();
    for (const label of ['Contact Support', 'Email Support', 'Privacy Policy', 'Terms of Service']) {
      await click(screen.getByRole('button', { name: label }));
    }
    await settle();
    expect(fakePlatform.opened).toEqual([aboutLinks.contactSupport, aboutLinks.emailSupport, aboutLinks.privacy, aboutLinks.terms]);
    expect(aboutLinks.contactSupport).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/support$/);
    fakePlatform.failOpener = 'no handler for https';
    await click(screen.getByRole('button', { name: 'Privacy Policy' }));
    await settle();
    expect(statusLine('About')?.textContent).toBe('Could not open Privacy Policy: no handler for https');
  });
});

describe('archive rescue', () => {
  it('counts the saved snapshots and opens the archives page', async () => {
    await renderSettings({ seed: { [persistKeys.archives]: { snapshots: [1, 2, 3].map((n) => ({ id: `g/${n}`, boardId: 'g', threadNo: n, posts: [] })), maxSnapshots: 25 } } });
    expect(screen.getByText('Saved Archives (3)')).toBeTruthy();
    await click(screen.getByRole('button', { name: 'Open Archives' }));
    expect(screen.getByTestId('location').textContent).toBe('/archives');
  });

  it('reads 0 with no stored snapshots', async () => {
    await renderSettings();
    expect(screen.getByText('Saved Archives (0)')).toBeTruthy();
  });
});
