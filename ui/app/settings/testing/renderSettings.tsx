// Mounts the Settings page on fresh stores loaded from the fake store file.
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { createElement } from 'react';
import { MemoryRouter, Route, Routes, useLocation } from 'react-router';
import { vi } from 'vitest';
import { fakePlatform, flushPlatform } from '../../../test/fakePlatform';

function Where() {
  return createElement('output', { 'data-testid': 'location' }, useLocation().pathname);
}

export interface MountOptions {
  /** Store-file keys to seed, each the `state` of its envelope. */
  seed?: Record<string, unknown>;
  updaterConfigured?: boolean;
  /** Mount only the Filters section instead of the whole page. */
  only?: 'filters';
}

export async function renderSettings({ seed = {}, updaterConfigured = true, only }: MountOptions = {}) {
  fakePlatform.reset();
  localStorage.clear();
  for (const [key, state] of Object.entries(seed)) fakePlatform.seed(key, JSON.stringify({ state, version: 0 }));
  vi.resetModules();
  vi.doMock('../../../core/buildConfig', async (original) => ({ ...(await original<object>()), updaterConfigured }));
  const View = only === 'filters' ? (await import('../sections/FiltersSection')).FiltersSection : (await import('../SettingsView')).SettingsView;
  const stores = {
    settings: (await import('../../../core/settings/settingsStore')).useSettingsStore,
    filters: (await import('../../../data/filters')).useFiltersStore,
    history: (await import('../../../data/library')).useHistoryStore,
    hidden: (await import('../../../data/library')).useHiddenPostsStore,
    stats: (await import('../../../data/library')).useStatsStore,
    updaterLog: (await import('../../updater/updaterLogStore')).useUpdaterLogStore,
    boards: (await import('../../../data/thread')).useBoardStore,
  };
  const data = await import('../sections/DataSection');
  render(
    createElement(
      MemoryRouter,
      { initialEntries: ['/settings'] },
      createElement(Where),
      createElement(
        Routes,
        null,
        createElement(Route, { path: '/settings', element: createElement(View) }),
        createElement(Route, { path: '*', element: null }),
      ),
    ),
  );
  await act(() => flushPlatform());
  return { ...stores, data };
}

export const settle = () => act(() => flushPlatform());

/** Section titles, top to bottom. */
export const sectionTitles = () =>
  [...document.querySelectorAll('[data-settings-section]')].map((s) => s.getAttribute('data-settings-section'));

export const section = (title: string) => within(screen.getByRole('region', { name: title }));

/** The section's outcome line, whichever its tone, or null while there is none. */
export const statusLine = (title: string) => section(title).queryByRole('status') ?? section(title).queryByRole('alert');

/** Chooses a file in the hidden input named `label`, as the file chooser would, and lets its reading finish. */
export async function chooseFile(label: string, file: File) {
  const input = screen.getByLabelText(label) as HTMLInputElement;
  await act(async () => {
    Object.defineProperty(input, 'files', { value: [file], configurable: true });
    fireEvent.change(input);
  });
  await settle();
  await settle();
}

export const click = (element: HTMLElement) => act(async () => void fireEvent.click(element));

/** Opens a selector by its name and picks the option with that label. */
export async function choose(selector: string, option: string) {
  await click(screen.getByRole('button', { name: selector }));
  await click(screen.getByRole('option', { name: option }));
}

/** The row's text as shown, e.g. "History (2 entries)". */
export const rowLabel = (text: RegExp) => screen.getByText(text).textContent;

export const type = (element: HTMLElement, value: string) => act(async () => void fireEvent.change(element, { target: { value } }));

/** Loads the page's modules once, so the first test's time is not spent transforming them. */
export async function warmUp() {
  await import('../SettingsView');
}
