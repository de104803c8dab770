// Translating a post's comment text through the machine-translation
// endpoint, and deciding which comments to translate without being asked.
// Results are kept for the run (500, first in first out); callers asking for
// the same text and languages share one request; at most a few requests are
// on the wire at once, the rest wait their turn.
import { buildConfig } from '../../core/buildConfig';
import { platformService } from '../../core/platformService';

export interface TranslationResult {
  originalText: string;
  translatedText: string;
  sourceLanguage: string;
  targetLanguage: string;
}

export interface TranslateOptions {
  targetLanguage?: string;
  sourceLanguage?: string;
}

export const TRANSLATION_CACHE_LIMIT = 500;
/** Requests on the wire at once; automatic translation of a long list queues behind these. */
export const MAX_TRANSLATIONS_IN_FLIGHT = 4;

// ---- Languages ----

/** A primary language subtag in lower case; "auto" and "system" stay as they are. */
export function normalizeLanguageCode(code: string | null | undefined, fallback = 'en'): string {
  if (!code) return fallback;
  const value = code.trim().toLowerCase();
  if (!value) return fallback;
  if (value === 'auto' || value === 'system') return value;
  const primary = value.split(/[-_]/)[0];
  return primary || fallback;
}

function webViewLanguage(): string | undefined {
  return typeof navigator !== 'undefined' && navigator.language ? navigator.language : undefined;
}

/** The language of the user interface. */
export function uiLanguage(): string {
  return normalizeLanguageCode(webViewLanguage(), 'en');
}

export function resolveTargetLanguage(setting: string | null | undefined): string {
  const value = normalizeLanguageCode(setting, 'system');
  return value === 'system' ? uiLanguage() : value;
}

const SCRIPTS: readonly [RegExp, string][] = [
  [/[\u3040-\u30ff]/, 'ja'],
  [/[\uac00-\ud7af]/, 'ko'],
  [/[\u4e00-\u9fff]/, 'zh'],
  [/[\u0400-\u04ff]/, 'ru'],
  [/[\u0600-\u06ff]/, 'ar'],
  [/[\u0590-\u05ff]/, 'he'],
  [/[\u0900-\u097f]/, 'hi'],
];

/** The language a text's script gives away, by the first script of the table that occurs in it. */
export function detectScriptLanguage(text: string | null | undefined): string | undefined {
  const value = (text ?? '').trim();
  if (!value) return undefined;
  for (const [script, language] of SCRIPTS) if (script.test(value)) return language;
  return undefined;
}

export function hasKana(text: string | null | undefined): boolean {
  return /[\u3040-\u30ff]/.test((text ?? '').trim());
}

export function shouldAutoTranslate(text: string | null | undefined, targetLanguage: string | null | undefined, sourceId: string | null | undefined): boolean {
  const value = (text ?? '').trim();
  if (value.length < 2) return false;
  const target = normalizeLanguageCode(targetLanguage, 'en');
  if (sourceId === '2chan' && hasKana(value) && target !== 'ja') return true;
  const detected = detectScriptLanguage(value);
  return detected !== undefined && detected !== target;
}

/** The name of a language for "Translated from ...", in the interface's language. */
export function languageDisplayName(code: string | null | undefined): string {
  const value = normalizeLanguageCode(code, 'auto');
  if (value === 'auto') return 'Unknown';
  try {
    const names = new Intl.DisplayNames([webViewLanguage() ?? 'en'], { type: 'language' });
    const name = names.of(value);
    if (name && name !== value) return name;
  } catch {
    // No facility, or a code it refuses: the code itself below.
  }
  return value.toUpperCase();
}

// ---- The endpoint's answer ----

export function parseTranslationResponse(answer: unknown): { translatedText: string; sourceLanguage: string } | null {
  if (!Array.isArray(answer) || !Array.isArray(answer[0])) return null;
  let translatedText = '';
  for (const entry of answer[0] as unknown[]) {
    if (Array.isArray(entry) && typeof entry[0] === 'string') translatedText += entry[0];
  }
  if (!translatedText) return null;
  const reported = answer[2];
  const sourceLanguage = typeof reported === 'string' ? normalizeLanguageCode(reported, 'auto') : 'auto';
  return { translatedText, sourceLanguage };
}

/** The request's address: the endpoint and its query, form-encoded ("+" for a space). */
export function translationUrl(text: string, source: string, target: string): string {
  const query = new URLSearchParams([
    ['client', 'gtx'],
    ['sl', source],
    ['tl', target],
    ['dt', 't'],
    ['q', text],
  ]);
  return `${buildConfig.translateEndpoint}?${query.toString()}`;
}

// ---- Cache, shared requests and the bound ----

const results = new Map<string, TranslationResult>();
const storedOrder: string[] = [];
const inFlight = new Map<string, Promise<TranslationResult>>();

let running = 0;
const waiting: (() => void)[] = [];

/** Runs `work` once fewer than the bound are running; later callers wait in order. */
async function withSlot<T>(work: () => Promise<T>): Promise<T> {
  if (running >= MAX_TRANSLATIONS_IN_FLIGHT) await new Promise<void>((resolve) => waiting.push(resolve));
  else running += 1;
  try {
    return await work();
  } finally {
    const next = waiting.shift();
    if (next) next();
    else running -= 1;
  }
}

function store(key: string, result: TranslationResult): void {
  if (!results.has(key)) storedOrder.push(key);
  results.set(key, result);
  while (results.size > TRANSLATION_CACHE_LIMIT) {
    const oldest = storedOrder.shift();
    if (oldest === undefined) break;
    results.delete(oldest);
  }
}

async function request(text: string, source: string, target: string): Promise<{ translatedText: string; sourceLanguage: string }> {
  const response = await withSlot(async () => {
    const answer = await platformService.fetch(translationUrl(text, source, target), { method: 'GET' });
    // Read the body inside the slot, so that a slow body still counts against the bound.
    const body = await answer.text();
    return { status: answer.status, ok: answer.ok, body };
  });
  if (!response.ok) throw new Error(`Translation request failed (${response.status}).`);
  const parsed = parseTranslationResponse(JSON.parse(response.body));
  if (!parsed) throw new Error('Translation response was empty.');
  return parsed;
}

export async function translateText(text: string, options: TranslateOptions = {}): Promise<TranslationResult> {
  const trimmed = (text ?? '').trim();
  if (trimmed.length < 2) throw new Error('Text is too short to translate.');
  const target = resolveTargetLanguage(options.targetLanguage);
  const source = normalizeLanguageCode(options.sourceLanguage, 'auto');
  const key = `${source}:${target}:${trimmed}`;
  const stored = results.get(key);
  if (stored) return stored;
  const pending = inFlight.get(key);
  if (pending) return pending;
  const started = (async () => {
    try {
      const { translatedText, sourceLanguage } = await request(trimmed, source, target);
      const result: TranslationResult = { originalText: text, translatedText, sourceLanguage, targetLanguage: target };
      store(key, result);
      return result;
    } finally {
      inFlight.delete(key);
    }
  })();
  inFlight.set(key, started);
  return started;
}

/** The cached result for a text, if there is one (the post component draws it without waiting). */
export function cachedTranslation(text: string, options: TranslateOptions = {}): TranslationResult | undefined {
  const trimmed = (text ?? '').trim();
  const target = resolveTargetLanguage(options.targetLanguage);
  const source = normalizeLanguageCode(options.sourceLanguage, 'auto');
  return results.get(`${source}:${target}:${trimmed}`);
}

/** Empties the cache, the shared requests and the queue; for tests. */
export function resetTranslationService(): void {
  results.clear();
  storedOrder.length = 0;
  inFlight.clear();
  running = 0;
  waiting.length = 0;
}

/** Requests on the wire and waiting; for tests. */
export function translationLoad(): { running: number; waiting: number } {
  return { running, waiting: waiting.length };
}
